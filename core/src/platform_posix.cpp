/*
 * Answers the program's questions to the system on POSIX: where a module and the user's folders
 * are, the local time, error texts, and how to get a file safely onto the disk. The folder
 * functions return an empty string when nothing is known, so callers must test for that before
 * adding a name. For a whole-file replacement the order is CreateFileBeside, write and flush,
 * SyncToDisk, rename, then SyncFolder.
 */
#include "core/platform.h"

#include <cstdlib>

#include <cerrno>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace core {

std::string ModulePath(const void* address) {
    Dl_info info{};
    if (::dladdr(address, &info) == 0 || !info.dli_fname || !*info.dli_fname) return {};
    std::error_code ec;
    // The loader may report a relative name; it is resolved against the current folder at the time
    // of this call.
    const auto path = std::filesystem::absolute(info.dli_fname, ec);
    return ec ? std::string(info.dli_fname) : path.string();
}

std::string ModuleFolder(const void* address) {
    const std::string file = ModulePath(address);
    const size_t slash = file.rfind('/');
    // A known folder ends with a slash, so a file name can be appended directly; an empty result
    // means the module was not found.
    if (slash == std::string::npos) return file.empty() ? std::string() : "./";
    return file.substr(0, slash + 1);
}

std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    return home ? home : "";
}

std::string UserConfigBase() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // A relative value is passed over in favour of the folder under HOME.
    if (xdg && *xdg == '/') return xdg;
    const std::string home = HomeFolder();
    return home.empty() ? std::string() : home + "/.config";
}

std::string UserStateBase() {
    const char* xdg = std::getenv("XDG_STATE_HOME");
    if (xdg && *xdg) return xdg;
    const std::string home = HomeFolder();
    return home.empty() ? std::string() : home + "/.local/state";
}

bool IsDeviceFileName(const std::string&) { return false; }

std::tm LocalTime(std::time_t when) {
    std::tm tm{};
    localtime_r(&when, &tm);
    return tm;
}

bool InPackageTree(const std::string& absoluteFolder) {
    // The slash in "/usr/" keeps a folder such as "/usrdata" from matching.
    return absoluteFolder == "/usr" || absoluteFolder.rfind("/usr/", 0) == 0;
}

std::string SystemErrorText(long err) {
    std::string s = std::system_category().message(int(err));
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ' || s.back() == '.')) s.pop_back();
    return s.empty() ? "error " + std::to_string(err) : s;
}

long ProcessId() { return long(::getpid()); }

// fsync does not see what stdio still buffers, so the caller must call fflush first.
bool SyncToDisk(std::FILE* f) { return ::fsync(::fileno(f)) == 0; }

// The file is made in the target's own folder, so a later rename stays within one directory. On
// success the caller owns the stream and the file named in *path; on failure *path is not set.
std::FILE* CreateFileBeside(const std::string& target, const std::string& suffix, std::string* path) {
    const std::filesystem::path t(target);
    const std::string name = t.filename().string();
    if (name.empty()) return nullptr;
    // The old file's own bits (a link at target counts as no file: its bits are not the file's).
    struct stat old {};
    const bool keep = ::lstat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    std::random_device source;
    for (int attempt = 0; attempt < 16; ++attempt) {
        char mark[17];
        std::snprintf(mark, sizeof mark, "%08x%08x", unsigned(source()), unsigned(source()));
        const std::string made = (t.parent_path() / ("." + name + "." + mark + suffix)).string();
        const int fd = ::open(made.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            // Only a name already taken is worth another random mark; other errors would come
            // back, so they end the search with errno set.
            if (errno == EEXIST) continue;
            return nullptr;
        }
        // fchmod, not the mode of open: the umask would narrow the old file's bits otherwise.
        if (keep) (void)::fchmod(fd, old.st_mode & 07777);
        std::FILE* f = ::fdopen(fd, "wb");
        if (!f) {
            ::close(fd);
            ::unlink(made.c_str());
            return nullptr;
        }
        *path = made;
        return f;
    }
    return nullptr;
}

bool SyncFolder(const std::string& folder) {
    // Syncing the directory makes a rename in it durable. An empty name, as parent_path gives for
    // a bare file name, means the current folder.
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

}  // namespace core
