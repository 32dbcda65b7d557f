// The line lock on POSIX systems: flock on the lock file, which the system lets go of when the
// process ends however it ends.
#include "ops/location_lock.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <unistd.h>

namespace ops::detail {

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
