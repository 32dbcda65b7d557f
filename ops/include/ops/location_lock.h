// One line, one user: a lock per line, taken by the window on connect and by tarvex for the
// length of a command, so that two programs never talk to the same terminals at once. The lock
// is held by the operating system (it goes with the process, so a crash leaves no stale lock);
// the lock file also carries who holds it, so that whoever is refused can be told.
//
// A line is named by what reaches it: "tcp-<address>-<port>" for TCP/IP, "com<N>" for a serial
// or modem port. Two locations that reach the same line share the lock.
#pragma once

#include "core/config_block.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace ops {

struct LockHolder {
    std::string program;   // "TarvexApp", "tarvex"
    std::string location;  // the location name it connected
    std::string user;
    long pid = 0;

    // "tarvex (pid 812, user ops) on North depot"
    std::string describe() const;
    // The lock file's text: one "key=value" per line.
    std::string text() const;
    static LockHolder parse(std::string_view text);
};

// This process as a holder: its pid and user, with the program and location given.
LockHolder ThisProcess(std::string program, std::string location);

// The lock name of a location's line; characters outside [A-Za-z0-9.-] become "_".
std::string LineLockName(const core::LocationRecord& location);

class LocationLock {
public:
    enum class Take {
        Taken,   // this process holds the line now
        Held,    // another holds it: see holder()
        Failed,  // the lock file could not be made: see error()
    };

    LocationLock();
    ~LocationLock();
    LocationLock(LocationLock&&) noexcept;
    LocationLock& operator=(LocationLock&&) noexcept;

    // Takes the lock "<folder>/locks/<name>.lock" without waiting; an earlier one is let go first.
    Take take(const std::filesystem::path& folder, const std::string& name, const LockHolder& me);
    void release();
    bool held() const;

    const LockHolder& holder() const { return holder_; }
    const std::string& error() const { return error_; }

private:
    struct Handle;  // the platform's open, locked file
    std::unique_ptr<Handle> handle_;
    LockHolder holder_;
    std::string error_;
};

namespace detail {
// The platform part (one file per system): open or create path, lock it without waiting and,
// once locked, replace its text. Returns nullptr with *held true when another holds it.
struct LockFile;
LockFile* LockExclusive(const std::filesystem::path& path, const std::string& text, bool* held,
                        std::string* error);
void Unlock(LockFile* file);
std::string ReadLockText(const std::filesystem::path& path);
std::string UserName();
}  // namespace detail

}  // namespace ops
