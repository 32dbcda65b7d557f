#include "core/replace_file.h"

#include "core/platform.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace core {

namespace fs = std::filesystem;

bool ReplaceFileWhole(const std::string& path, const std::string& suffix, std::string_view bytes, std::string* why) {
    const auto failed = [why](std::string text) {
        if (why) *why = std::move(text);
        return false;
    };
    std::string temp;
    std::FILE* f = CreateFileBeside(path, suffix, &temp);
    if (!f) return failed("no file can be made beside it (" + SystemErrorText(errno) + ")");
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size() && std::fflush(f) == 0 &&
                         SyncToDisk(f);
    const int writeErr = errno;
    const bool closed = std::fclose(f) == 0;
    std::error_code ec;
    if (!written || !closed) {
        fs::remove(temp, ec);
        return failed(SystemErrorText(writeErr));
    }
    // std::filesystem's rename replaces the old file on every system (C's rename does not on
    // Windows).
    fs::rename(temp, path, ec);
    if (ec) {
        const std::string message = ec.message();
        fs::remove(temp, ec);
        return failed(message);
    }
    // The new name on the disk too: the file is written whatever the folder's sync says.
    SyncFolder(fs::path(path).parent_path().string());
    return true;
}

}  // namespace core
