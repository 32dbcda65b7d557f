#include "ops/local_write.h"

#include "core/platform.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace ops {

namespace fs = std::filesystem;

namespace {
constexpr std::string_view kPartSuffix = ".part";
constexpr std::size_t kMarkDigits = 16;  // core::CreateFileBeside's random mark
}  // namespace

bool IsCopyInProgressName(std::string_view name) {
    // "." name "." mark ".part", the name at least one character.
    if (name.size() < 1 + 1 + 1 + kMarkDigits + kPartSuffix.size() || name.front() != '.') return false;
    if (name.substr(name.size() - kPartSuffix.size()) != kPartSuffix) return false;
    const std::string_view rest = name.substr(0, name.size() - kPartSuffix.size());
    const std::string_view mark = rest.substr(rest.size() - kMarkDigits);
    if (rest[rest.size() - kMarkDigits - 1] != '.') return false;
    for (char c : mark)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

bool LocalPathTaken(const std::string& path) {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(fs::path(path), ec);
    return !ec && status.type() != fs::file_type::not_found && status.type() != fs::file_type::none;
}

LocalFileReplacement::~LocalFileReplacement() { discard(); }

bool LocalFileReplacement::create(const std::string& target) {
    discard();
    // A new file under a name nobody can know (never through a link planted beside the
    // target), with the old file's permission bits: a private file stays private.
    std::string temp;
    file_ = core::CreateFileBeside(target, std::string(kPartSuffix), &temp);
    if (!file_) return false;
    target_ = target;
    temp_ = temp;
    return true;
}

bool LocalFileReplacement::handOver() {
    if (!file_) return false;
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (!closed) discard();
    return closed;
}

bool LocalFileReplacement::commit() {
    if (temp_.empty()) return false;
    // The copy's bytes reach the disk before its name replaces the old file's, and the new name
    // after: a power cut leaves the old file or the new one whole, never an empty one.
    if (!file_) file_ = std::fopen(temp_.c_str(), "ab");  // handed over: written and closed by the library
    const bool flushed = file_ && std::fflush(file_) == 0 && core::SyncToDisk(file_);
    const bool closed = file_ && std::fclose(file_) == 0;
    file_ = nullptr;
    std::error_code ec;
    if (flushed && closed) fs::rename(fs::path(temp_), fs::path(target_), ec);
    if (!flushed || !closed || ec) {
        discard();
        return false;
    }
    temp_.clear();
    core::SyncFolder(fs::path(target_).parent_path().string());
    return true;
}

void LocalFileReplacement::discard() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    if (!temp_.empty()) {
        std::error_code ec;
        fs::remove(fs::path(temp_), ec);
        temp_.clear();
    }
}

}  // namespace ops
