// Whole reads and whole writes on file descriptors: the system may hand back less than asked
// (signals, pipes); only end of file or an error ends a transfer early.
#pragma once

#include <cstddef>
#include <cstdint>
#include <sys/types.h>

namespace vorna {

// Reads up to `size` bytes at `offset` and answers how many were read: fewer only at the end of
// the file (*error 0) or on an error (*error the errno).
std::size_t readAt(int fd, void* buffer, std::size_t size, long long offset, int* error);

// Writes all `size` bytes; false on an error (errno set) or when the system takes nothing.
bool writeAll(int fd, const void* data, std::size_t size);

// Collects output and hands it to the system in large pieces.
class OutputBuffer {
public:
    OutputBuffer(int fd, std::uint8_t* storage, std::size_t capacity)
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
    int fd_;
    std::uint8_t* data_;
    std::size_t capacity_;
    std::size_t used_ = 0;
};

} // namespace vorna
