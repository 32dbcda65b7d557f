// The line lock on Windows: a byte range of the lock file locked with LockFileEx, which the
// system lets go of when the process ends however it ends. The range lies far beyond the text,
// so that whoever is refused can still read who holds the line (a Windows lock keeps others
// from reading the bytes it covers).
#include "ops/location_lock.h"

#include "core/platform.h"

#include <cstdlib>
#include <windows.h>

namespace ops::detail {

namespace {

constexpr DWORD kLockOffsetHigh = 0x7fffffff;

std::string SystemText(DWORD err) { return core::SystemErrorText(long(err)); }

}  // namespace

struct LockFile {
    HANDLE handle = INVALID_HANDLE_VALUE;
};

LockFile* LockExclusive(const std::filesystem::path& path, const std::string& text, bool* held,
                        std::string* error) {
    *held = false;
    const HANDLE h = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        *error = path.string() + ": " + SystemText(::GetLastError());
        return nullptr;
    }
    OVERLAPPED range {};
    range.OffsetHigh = kLockOffsetHigh;
    if (!::LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &range)) {
        const DWORD e = ::GetLastError();
        ::CloseHandle(h);
        if (e == ERROR_LOCK_VIOLATION || e == ERROR_IO_PENDING) *held = true;
        else *error = path.string() + ": " + SystemText(e);
        return nullptr;
    }
    // Who holds it, for whoever is refused next; the lock itself does not depend on this.
    LARGE_INTEGER zero {};
    if (::SetFilePointerEx(h, zero, nullptr, FILE_BEGIN) && ::SetEndOfFile(h)) {
        DWORD put = 0;
        ::WriteFile(h, text.data(), DWORD(text.size()), &put, nullptr);
    }
    return new LockFile{h};
}

void Unlock(LockFile* file) {
    if (!file) return;
    ::CloseHandle(file->handle);  // closing the only handle lets the lock go
    delete file;
}

std::string ReadLockText(const std::filesystem::path& path) {
    const HANDLE h = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return {};
    char buf[1024];
    DWORD n = 0;
    const BOOL ok = ::ReadFile(h, buf, sizeof buf, &n, nullptr);
    ::CloseHandle(h);
    return ok && n > 0 ? std::string(buf, n) : std::string();
}

std::string UserName() {
    static const std::string name = [] {
        char user[257] = {};
        DWORD size = sizeof user;
        if (::GetUserNameA(user, &size) && size > 1) return std::string(user, size - 1);
        if (const char* env = std::getenv("USERNAME")) return std::string(env);
        return std::string();
    }();
    return name;
}

}  // namespace ops::detail
