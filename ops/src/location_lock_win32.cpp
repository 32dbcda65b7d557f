// The line lock on Windows: a named mutex in the machine's global namespace, which every
// session and user sees and the system lets go of when the process ends however it ends; and
// the holder's note, a byte range of a file in the user's state folder locked with LockFileEx.
// The range lies far beyond the text, so that whoever is refused can still read who holds the
// line (a Windows lock keeps others from reading the bytes it covers).
#include "ops/location_lock.h"

#include "core/platform.h"

#include <cstdlib>
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

namespace ops::detail {

namespace {

constexpr DWORD kLockOffsetHigh = 0x7fffffff;

std::string SystemText(DWORD err) { return core::SystemErrorText(long(err)); }

}  // namespace

struct SystemLock {
    HANDLE mutex = nullptr;
};

SystemLock* LockSystemWide(const std::string& name, bool* held, LockHolder*, std::string* error) {
    *held = false;
    // Global\: one namespace for every session on the machine. The name holds no backslash.
    const std::string text = "Global\\TarvexLineLock-" + name;
    const std::wstring wide(text.begin(), text.end());
    const HANDLE m = ::CreateMutexW(nullptr, TRUE, wide.c_str());
    const DWORD e = ::GetLastError();
    if (m && e != ERROR_ALREADY_EXISTS) return new SystemLock{m};
    if (m) ::CloseHandle(m);
    // Another user's mutex may not be opened at all: it is there all the same.
    if (e == ERROR_ALREADY_EXISTS || e == ERROR_ACCESS_DENIED) {
        *held = true;
        return nullptr;
    }
    *error = "line lock " + name + ": " + SystemText(e);
    return nullptr;
}

void UnlockSystemWide(SystemLock* lock) {
    if (!lock) return;
    ::ReleaseMutex(lock->mutex);
    ::CloseHandle(lock->mutex);
    delete lock;
}

std::string ResolveHost(const std::string& host) {
    WSADATA data;
    if (host.empty() || ::WSAStartup(MAKEWORD(2, 2), &data) != 0) return {};
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    std::string out;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &list) == 0) {
        const addrinfo* chosen = list;
        for (const addrinfo* a = list; a; a = a->ai_next)
            if (a->ai_family == AF_INET) {
                chosen = a;
                break;
            }
        char text[64] = {};
        DWORD size = sizeof text;
        if (chosen && ::WSAAddressToStringA(chosen->ai_addr, DWORD(chosen->ai_addrlen), nullptr, text, &size) == 0)
            out = text;
        ::freeaddrinfo(list);
    }
    ::WSACleanup();
    return out;
}

std::string CanonicalDevice(const std::string& device) { return device; }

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
