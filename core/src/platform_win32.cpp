/*
 * Gives the Windows answers to the same platform questions, through the Win32 API and the C
 * library's low-level file calls. Module and user folders come back empty when they cannot be
 * found. Where Windows has no counterpart, a function returns a fixed value so that shared code
 * needs no special case. CreateFileBeside and SyncToDisk serve the same replace sequence as on
 * POSIX, with rename after the stream is closed.
 */
#include "core/platform.h"

#include <cstdlib>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <sys/stat.h>

#include <io.h>
#include <windows.h>

namespace core {

// Paths in the system's ANSI code page, as the C library's fopen and the callers' char*
// paths take them.
std::string ModulePath(const void* address) {
    HMODULE module = nullptr;
    // The flags make the call take an address inside the module instead of a name, and leave its
    // reference count alone, so the handle must not be freed.
    if (!::GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                              static_cast<LPCSTR>(address), &module))
        return {};
    char path[MAX_PATH * 4];
    const DWORD n = ::GetModuleFileNameA(module, path, sizeof path);
    // A result equal to the buffer size means the path was cut off; no path is better than a
    // shortened one.
    if (n == 0 || n >= sizeof path) return {};
    return std::string(path, n);
}

std::string ModuleFolder(const void* address) {
    const std::string file = ModulePath(address);
    const size_t slash = file.find_last_of("\\/");
    if (slash == std::string::npos) return file.empty() ? std::string() : ".\\";
    return file.substr(0, slash + 1);
}

std::string HomeFolder() {
    const char* home = std::getenv("USERPROFILE");
    return home ? home : "";
}

namespace {
std::string Variable(const char* name) {
    // An unset variable and an empty one both give an empty string.
    const char* v = std::getenv(name);
    return v && *v ? std::string(v) : std::string();
}
}  // namespace

std::string UserConfigBase() { return Variable("LOCALAPPDATA"); }

std::string UserStateBase() { return Variable("LOCALAPPDATA"); }

bool IsDeviceFileName(const std::string& path) { return IsWindowsDeviceName(path); }

std::tm LocalTime(std::time_t when) {
    std::tm tm{};
    localtime_s(&tm, &when);
    return tm;
}

bool InPackageTree(const std::string&) { return false; }

std::string SystemErrorText(long err) {
    char text[256] = {};
    // No arguments are passed, so inserts such as %1 must be left as text. On failure n is 0, and
    // the number is shown instead.
    const DWORD n = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                     DWORD(err), 0, text, sizeof text, nullptr);
    std::string s(text, n);
    // System messages end with a period and a line break, which would break up a sentence they are
    // placed in.
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ' || s.back() == '.'))
        s.pop_back();
    return s.empty() ? "error " + std::to_string(err) : s;
}

long ProcessId() { return long(::GetCurrentProcessId()); }

// _commit writes out only what has reached the descriptor, so fflush must come first.
bool SyncToDisk(std::FILE* f) { return ::_commit(::_fileno(f)) == 0; }

// Binary mode in both the open flags and "wb" keeps "\n" from turning into CR LF, so the bytes
// land as given. The caller must close the stream, and rename or remove the file in *path.
std::FILE* CreateFileBeside(const std::string& target, const std::string& suffix, std::string* path) {
    const std::filesystem::path t(target);
    const std::string name = t.filename().string();
    if (name.empty()) return nullptr;
    std::random_device source;
    for (int attempt = 0; attempt < 16; ++attempt) {
        char mark[17];
        std::snprintf(mark, sizeof mark, "%08x%08x", unsigned(source()), unsigned(source()));
        const std::string made = (t.parent_path() / ("." + name + "." + mark + suffix)).string();
        // _O_EXCL: CREATE_NEW underneath, which never opens a name that is there (a link too).
        const int fd = ::_open(made.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                               _S_IREAD | _S_IWRITE);
        if (fd < 0) {
            // A taken name gets a new random mark, up to 16 tries in all; any other error ends the
            // attempt.
            if (errno == EEXIST) continue;
            return nullptr;
        }
        std::FILE* f = ::_fdopen(fd, "wb");
        if (!f) {
            ::_close(fd);
            ::_unlink(made.c_str());
            return nullptr;
        }
        *path = made;
        return f;
    }
    return nullptr;
}

// Nothing is synced here; true lets shared code call this on both systems.
bool SyncFolder(const std::string&) { return true; }

}  // namespace core
