// The poll data file on POSIX systems: opened with O_APPEND, so that each write lands at the end
// whoever wrote last; locked with flock on the file itself, which goes with the process however
// it ends; made durable with fdatasync.
#include "ops/poll_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace ops::detail {

struct PollHandle {
    int fd = -1;
};

namespace {
std::string Why(const std::string& path, int e) { return path + ": " + std::strerror(e); }
}  // namespace

PollHandle* OpenAppending(const std::string& path, std::string* error) {
    // O_CLOEXEC matters for the lock: flock belongs to the open file description, so a program
    // started from here with an inherited descriptor could keep the file locked after this process
    // has closed it.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        *error = Why(path, errno);
        return nullptr;
    }
    return new PollHandle{fd};
}

PollHandle* OpenForUpdate(const std::string& path, std::string* error) {
    // No O_CREAT, so a missing file is an error, and no O_APPEND, because on Linux pwrite to such
    // a descriptor appends whatever offset it is given.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        *error = Why(path, errno);
        return nullptr;
    }
    return new PollHandle{fd};
}

void ClosePoll(PollHandle* h, bool* ok) {
    *ok = ::close(h->fd) == 0;
    delete h;
}

bool TryLockPoll(PollHandle* h, bool* held, std::string* error) {
    *held = false;
    // LOCK_NB returns at once and leaves the waiting to the caller, who tells a busy file from a
    // real error by held.
    if (::flock(h->fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno == EWOULDBLOCK) *held = true;
    else *error = std::strerror(errno);
    return false;
}

void UnlockPoll(PollHandle* h) { ::flock(h->fd, LOCK_UN); }

// Returns the bytes that went out, which on an error may be fewer than length; the caller needs
// that count to know whether there is a partial record to cut off.
std::size_t AppendBytes(PollHandle* h, const std::uint8_t* bytes, std::size_t length, std::string* error) {
    std::size_t done = 0;
    while (done < length) {
        const ssize_t n = ::write(h->fd, bytes + done, length - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            *error = n < 0 ? std::strerror(errno) : "nothing written";
            break;
        }
        // A write may take only a part: with 120 of 200 bytes gone, the next round sends the other
        // 80.
        done += static_cast<std::size_t>(n);
    }
    return done;
}

bool WriteAt(PollHandle* h, std::uint64_t offset, const std::uint8_t* bytes, std::size_t length, std::string* error) {
    std::size_t done = 0;
    while (done < length) {
        // Source and offset move on together: after 100 bytes of a write at 4096, the next goes to
        // 4196.
        const ssize_t n = ::pwrite(h->fd, bytes + done, length - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            *error = n < 0 ? std::strerror(errno) : "nothing written";
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool TruncatePoll(PollHandle* h, std::uint64_t size, std::string* error) {
    if (::ftruncate(h->fd, static_cast<off_t>(size)) == 0) return true;
    *error = std::strerror(errno);
    return false;
}

bool SyncPoll(PollHandle* h, std::string* error) {
    if (::fdatasync(h->fd) == 0) return true;
    *error = std::strerror(errno);
    return false;
}

bool PollSize(PollHandle* h, std::uint64_t* size) {
    struct stat st {};
    if (::fstat(h->fd, &st) != 0) return false;
    *size = static_cast<std::uint64_t>(st.st_size);
    return true;
}

std::string HandleIdentity(PollHandle* h, const std::string& path) {
    struct stat st {};
    // Asked of the descriptor, so the answer is for the file really opened, even if its path has
    // been given to another since.
    if (::fstat(h->fd, &st) != 0) return PathIdentity(path);
    return std::to_string(st.st_dev) + "-" + std::to_string(st.st_ino);
}

std::string PathIdentity(const std::filesystem::path& path) {
    struct stat st {};
    // Device and inode stay the same through links and other spellings of the path, and the form
    // matches HandleIdentity, so both name a file alike.
    if (::stat(path.c_str(), &st) == 0) return std::to_string(st.st_dev) + "-" + std::to_string(st.st_ino);
    std::error_code ec;
    const auto resolved = std::filesystem::weakly_canonical(std::filesystem::absolute(path, ec), ec);
    return ec ? path.lexically_normal().string() : resolved.string();
}

}  // namespace ops::detail
