// The poll data file as a polling run opens it. Several programs may poll into one file (two
// locations whose local folders are the same, the window and tarvex): every write appends at the
// file's end as the system sees it, and a drain holds an exclusive lock on the file itself (not
// on its spelling) from its first record to its last, so the records of two drains never mix.
#pragma once

#include "ops/location_lock.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace ops {

// The file name a polling run takes when the operator names none: in the location's directory.
inline constexpr const char* kDefaultPollFileName = "Poll.Dat";

// How long a drain waits for a poll file another program holds before it gives up.
inline constexpr int kPollFileWaitMs = 5000;

// What names a file whatever its spelling: the device and inode on POSIX systems, the resolved
// path on Windows; for a file that does not exist yet, its resolved path.
std::string FileIdentity(const std::filesystem::path& path);

class PollFile {
public:
    PollFile();
    ~PollFile();
    PollFile(const PollFile&) = delete;
    PollFile& operator=(const PollFile&) = delete;

    // Opens path for appending, creating it when there is none; with append false it is emptied
    // on the first lock (not before: another program may be writing it). false: see error().
    bool open(const std::string& path, bool append);
    bool isOpen() const;
    // Takes the exclusive lock, waiting up to waitMs while another program holds it; then tells
    // who holds it in the state folder for whoever waits next. Held: see holder().
    enum class Lock { Taken, Held, Failed };
    Lock lock(int waitMs, const LockHolder& me);
    void unlock();
    bool locked() const { return locked_; }

    // Appends the bytes whole or not at all: what a short write left (a full disk, a size limit)
    // is cut off again. Only while locked.
    bool append(const std::uint8_t* bytes, std::size_t length);
    // The file's data on the disk (fdatasync, FlushFileBuffers).
    bool sync();
    // The file's size while locked, as the last append left it.
    std::uint64_t size() const { return size_; }
    bool close();

    const std::string& path() const { return path_; }
    const std::string& identity() const { return identity_; }
    const std::string& error() const { return error_; }
    const LockHolder& holder() const { return holder_; }

private:
    struct Handle;
    std::unique_ptr<Handle> handle_;
    std::string path_;
    std::string identity_;
    std::string error_;
    LockHolder holder_;
    std::uint64_t size_ = 0;
    bool locked_ = false;
    bool emptyOnLock_ = false;
};

namespace detail {
// The platform part (poll_file_posix.cpp, poll_file_win32.cpp).
struct PollHandle;
PollHandle* OpenAppending(const std::string& path, std::string* error);
// Opens a file that is there for writing at offsets of the caller's choosing (WriteAt).
PollHandle* OpenForUpdate(const std::string& path, std::string* error);
void ClosePoll(PollHandle* h, bool* ok);
// Locks without waiting; *held when another holds the lock.
bool TryLockPoll(PollHandle* h, bool* held, std::string* error);
void UnlockPoll(PollHandle* h);
// Writes at the file's end; the bytes written, which may be fewer (errno-like text in *error).
std::size_t AppendBytes(PollHandle* h, const std::uint8_t* bytes, std::size_t length, std::string* error);
// Writes over the file from offset on; false unless every byte was written.
bool WriteAt(PollHandle* h, std::uint64_t offset, const std::uint8_t* bytes, std::size_t length, std::string* error);
bool TruncatePoll(PollHandle* h, std::uint64_t size, std::string* error);
bool SyncPoll(PollHandle* h, std::string* error);
bool PollSize(PollHandle* h, std::uint64_t* size);
std::string HandleIdentity(PollHandle* h, const std::string& path);
std::string PathIdentity(const std::filesystem::path& path);
}  // namespace detail

}  // namespace ops
