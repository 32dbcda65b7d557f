// The line lock on Linux: a name in the machine's abstract namespace of local sockets, which
// exists only while the socket bound to it is open (the system lets go of it when the process
// ends however it ends, and no file is left to go stale or to be planted by another user); and
// the holder's note, a file flocked in the user's state folder.
#include "ops/location_lock.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <netdb.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace ops::detail {

namespace {

// The socket name of a lock: the program's prefix and the line's name; a name too long for the
// address is shortened to its beginning and a hash of the whole.
sockaddr_un LockAddress(const std::string& name, socklen_t* length) {
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::string text = "tarvex-line-lock/" + name;
    constexpr std::size_t room = sizeof a.sun_path - 1;  // sun_path[0] is the abstract mark
    if (text.size() > room) {
        const std::string hash = std::to_string(std::hash<std::string>{}(text));
        text = text.substr(0, room - hash.size() - 1) + "#" + hash;
    }
    std::memcpy(a.sun_path + 1, text.data(), text.size());
    *length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + text.size());
    return a;
}

std::string UserOf(uid_t uid) {
    char buf[1024];
    passwd pw{};
    passwd* found = nullptr;
    if (::getpwuid_r(uid, &pw, buf, sizeof buf, &found) == 0 && found && found->pw_name) return found->pw_name;
    return "uid " + std::to_string(uid);
}

std::string ProgramOf(pid_t pid) {
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

}  // namespace

struct SystemLock {
    int fd = -1;
};

SystemLock* LockSystemWide(const std::string& name, bool* held, LockHolder* holder, std::string* error) {
    *held = false;
    socklen_t length = 0;
    const sockaddr_un address = LockAddress(name, &length);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        *error = "line lock " + name + ": " + std::strerror(errno);
        return nullptr;
    }
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0) {
        // Listening lets a refused taker ask the system who holds the name.
        ::listen(fd, 16);
        return new SystemLock{fd};
    }
    const int e = errno;
    ::close(fd);
    if (e != EADDRINUSE) {
        *error = "line lock " + name + ": " + std::strerror(e);
        return nullptr;
    }
    *held = true;
    // Who holds it: the credentials the holder's socket carries.
    const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (probe >= 0) {
        if (::connect(probe, reinterpret_cast<const sockaddr*>(&address), length) == 0) {
            ucred cred{};
            socklen_t size = sizeof cred;
            if (::getsockopt(probe, SOL_SOCKET, SO_PEERCRED, &cred, &size) == 0 && cred.pid > 0) {
                holder->pid = long(cred.pid);
                holder->user = UserOf(cred.uid);
                holder->program = ProgramOf(cred.pid);
            }
        }
        ::close(probe);
    }
    return nullptr;
}

void UnlockSystemWide(SystemLock* lock) {
    if (!lock) return;
    ::close(lock->fd);  // the name is free again as the socket closes
    delete lock;
}

std::string ResolveHost(const std::string& host) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (host.empty() || ::getaddrinfo(host.c_str(), nullptr, &hints, &list) != 0) return {};
    const addrinfo* chosen = nullptr;
    for (const addrinfo* a = list; a; a = a->ai_next)
        if (a->ai_family == AF_INET) {
            chosen = a;
            break;
        }
    if (!chosen) chosen = list;
    char text[INET6_ADDRSTRLEN] = {};
    const void* raw = nullptr;
    if (chosen && chosen->ai_family == AF_INET) raw = &reinterpret_cast<const sockaddr_in*>(chosen->ai_addr)->sin_addr;
    if (chosen && chosen->ai_family == AF_INET6) raw = &reinterpret_cast<const sockaddr_in6*>(chosen->ai_addr)->sin6_addr;
    const bool ok = raw && ::inet_ntop(chosen->ai_family, raw, text, sizeof text);
    ::freeaddrinfo(list);
    return ok ? std::string(text) : std::string();
}

std::string CanonicalDevice(const std::string& device) {
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::weakly_canonical(device, ec);
    return ec || p.empty() ? device : p.string();
}

struct LockFile {
    int fd = -1;
};

LockFile* LockExclusive(const std::filesystem::path& path, const std::string& text, bool* held,
                        std::string* error) {
    *held = false;
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        *error = path.string() + ": " + std::strerror(errno);
        return nullptr;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int e = errno;
        ::close(fd);
        if (e == EWOULDBLOCK) *held = true;
        else *error = path.string() + ": " + std::strerror(e);
        return nullptr;
    }
    // Who holds it, for whoever is refused next; the lock itself does not depend on this.
    if (::ftruncate(fd, 0) == 0) {
        const char* p = text.data();
        std::size_t left = text.size();
        while (left > 0) {
            const ssize_t n = ::pwrite(fd, p, left, static_cast<off_t>(p - text.data()));
            if (n <= 0) break;
            p += n;
            left -= static_cast<std::size_t>(n);
        }
    }
    return new LockFile{fd};
}

void Unlock(LockFile* file) {
    if (!file) return;
    ::close(file->fd);  // closing the only descriptor lets the lock go
    delete file;
}

std::string ReadLockText(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    char buf[1024];
    const ssize_t n = ::read(fd, buf, sizeof buf);
    ::close(fd);
    return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
}

std::string UserName() {
    // Looked up once: the lookup is not safe to run from several threads at a time.
    static const std::string name = [] {
        if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_name) return std::string(pw->pw_name);
        if (const char* user = std::getenv("USER")) return std::string(user);
        return std::string();
    }();
    return name;
}

}  // namespace ops::detail
