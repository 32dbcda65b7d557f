/*
 * Maps the file calls onto POSIX descriptors, with the descriptor number carried in the
 * FileHandle. Reads name their own offset and leave the file position alone, while writes go on
 * from the current position, so pieces land in the order they are written. Both loops repeat a
 * call that a signal interrupted and carry on after a short transfer.
 */
#include "file_io.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vorna {

namespace {
int fdOf(FileHandle f) { return static_cast<int>(f); }
} // namespace

FileHandle openForReading(const char* path)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    return fd < 0 ? kNoFile : FileHandle(fd);
}

FileHandle openForWriting(const char* path)
{
    // The process's umask narrows 0666 for a new file.
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
    return fd < 0 ? kNoFile : FileHandle(fd);
}

bool describe(FileHandle f, FileFacts& facts)
{
    struct stat st {};
    if (::fstat(fdOf(f), &st) != 0)
        return false;
    facts.regular = S_ISREG(st.st_mode);
    facts.size = static_cast<long long>(st.st_size);
    facts.volume = static_cast<unsigned long long>(st.st_dev);
    facts.index = static_cast<unsigned long long>(st.st_ino);
    return true;
}

bool truncateToEmpty(FileHandle f) { return ::ftruncate(fdOf(f), 0) == 0; }

bool closeFile(FileHandle f) { return ::close(fdOf(f)) == 0; }

std::size_t readAt(FileHandle f, void* buffer, std::size_t size, long long offset, int* error)
{
    *error = 0;
    auto* p = static_cast<std::uint8_t*>(buffer);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = ::pread(fdOf(f), p + done, size - done, static_cast<off_t>(offset + done));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            *error = errno;
            break;
        }
        // End of file: *error stays 0, which is how a caller tells a short file from a failed
        // read.
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

bool writeAll(FileHandle f, const void* data, std::size_t size)
{
    const auto* p = static_cast<const std::uint8_t*>(data);
    while (size > 0) {
        const ssize_t put = ::write(fdOf(f), p, size);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (put == 0) {
            // A write that takes 0 bytes sets no errno, so one is given here; looping on might
            // never end.
            errno = EIO;
            return false;
        }
        p += put;
        size -= static_cast<std::size_t>(put);
    }
    return true;
}

} // namespace vorna
