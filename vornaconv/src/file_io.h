// The converter's file calls: open, describe, read at an offset, write whole, close. Whole reads
// and whole writes: the system may hand back less than asked (signals, pipes); only end of file
// or an error ends a transfer early. Failures leave an errno value (in errno, or *error), the
// same on every system, so that callers and their messages need not know which one runs.
// file_io_posix.cpp and file_io_win32.cpp hold the system calls.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vorna {

using FileHandle = std::intptr_t;
constexpr FileHandle kNoFile = -1;

// What the converter needs to know of an open file.
struct FileFacts {
    bool regular = false;
    long long size = 0;
    // Together they tell one file from another, whatever path names it.
    unsigned long long volume = 0;
    unsigned long long index = 0;
};

// A data file to read. Opening never waits (a FIFO given by mistake is refused later, as not a
// regular file, instead of waiting for a writer). kNoFile with errno set on failure.
FileHandle openForReading(const char* path);
// A text file to write: created when missing, kept as it is otherwise (see truncateToEmpty).
FileHandle openForWriting(const char* path);
bool describe(FileHandle f, FileFacts& facts);
bool truncateToEmpty(FileHandle f);
// false (errno set) when the system reports an error of data not yet written.
bool closeFile(FileHandle f);

// Reads up to `size` bytes at `offset` and answers how many were read: fewer only at the end of
// the file (*error 0) or on an error (*error the errno).
std::size_t readAt(FileHandle f, void* buffer, std::size_t size, long long offset, int* error);

// Writes all `size` bytes; false on an error (errno set) or when the system takes nothing.
bool writeAll(FileHandle f, const void* data, std::size_t size);

// Collects output and hands it to the system in large pieces.
class OutputBuffer {
public:
    OutputBuffer(FileHandle fd, std::uint8_t* storage, std::size_t capacity)
        : fd_(fd), data_(storage), capacity_(capacity) {}

    // Room for at least `bytes` more; flushes when needed. False on a write error.
    bool reserve(std::size_t bytes)
    {
        return capacity_ - used_ >= bytes || flush();
    }
    // Only after reserve() has made room.
    std::uint8_t* end() { return data_ + used_; }
    void advance(std::size_t bytes) { used_ += bytes; }
    bool flush();

private:
    FileHandle fd_;
    std::uint8_t* data_;
    std::size_t capacity_;
    std::size_t used_ = 0;
};

} // namespace vorna
