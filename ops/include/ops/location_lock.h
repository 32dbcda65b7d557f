// One line, one user: a lock per line, taken by the window on connect and by tarvex for the
// length of a command, so that two programs never talk to the same terminals at once, whichever
// user of the machine runs them. The lock is held by the operating system for the whole machine
// (a name in its namespace of local sockets on Linux, a named mutex on Windows): it goes with
// the process however it ends, so it cannot be left stale, and it is no file anybody could
// plant or remove. A file in the user's state folder carries who holds it, so that whoever is
// refused can be told.
//
// A line is keyed on what reaches it: "tcp-<address>-<port>" with the address resolved and the
// port read as a number, "serial-<device>" with the device the port map gives (links resolved).
// Two locations, or two spellings, that reach the same line share the lock.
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

// The lock key of a TCP/IP line: the host resolved (the first IPv4 address, else the first
// one; the text itself, in lower case, when it does not resolve) and the port as a number.
// "localhost", "127.0.0.1" and "127.0.0.1" with port "03001" give one key.
std::string TcpLineKey(std::string_view host, std::string_view port);
// The lock key of serial port COMport: the device its port map names, links resolved.
std::string SerialLineKey(int port);

// The lock name of a location's line (its kind's key); characters outside [A-Za-z0-9.-] become
// "_". Every name starts with its kind's word, so none is a device name of Windows (COM1, NUL).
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
    struct Handle;  // the platform's machine-wide lock and the open, locked holder file
    std::unique_ptr<Handle> handle_;
    LockHolder holder_;
    std::string error_;
};

namespace detail {
// The platform part (one file per system). The machine-wide lock of name, without waiting:
// nullptr with *held true when another process holds it (*holder then what the system tells of
// it: its pid, user and program where it tells them).
struct SystemLock;
SystemLock* LockSystemWide(const std::string& name, bool* held, LockHolder* holder, std::string* error);
void UnlockSystemWide(SystemLock* lock);
// The host's numeric address (IPv4 first), empty when it does not resolve.
std::string ResolveHost(const std::string& host);
// A device path with its links resolved.
std::string CanonicalDevice(const std::string& device);

// Open or create path, lock it without waiting and, once locked, replace its text. Returns
// nullptr with *held true when another holds it.
struct LockFile;
LockFile* LockExclusive(const std::filesystem::path& path, const std::string& text, bool* held,
                        std::string* error);
void Unlock(LockFile* file);
std::string ReadLockText(const std::filesystem::path& path);
std::string UserName();
}  // namespace detail

}  // namespace ops
