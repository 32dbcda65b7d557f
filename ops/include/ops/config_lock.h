// The configuration file's own lock: held by the window for its whole run and by `tarvex
// location` while it reads, changes and writes the file. The window keeps the file in memory and
// writes it back whole, so a change made beside a running window would be undone when it ends;
// the command line therefore refuses (naming the window) instead of writing. Two commands that
// change the file one after the other are kept apart by the same lock.
//
// The lock is the file "<configuration>.lock" beside the configuration (whoever may write the
// configuration may make it), held by the operating system so that a crash leaves none behind;
// its text names the holder.
#pragma once

#include "ops/location_lock.h"

#include <memory>
#include <string>

namespace ops {

// "<configPath>.lock".
std::string ConfigLockPath(const std::string& configPath);

class ConfigLock {
public:
    ConfigLock();
    ~ConfigLock();
    ConfigLock(const ConfigLock&) = delete;
    ConfigLock& operator=(const ConfigLock&) = delete;

    // Takes the lock of configPath without waiting. Taken, Held (see holder()) or Failed (see
    // error(): the folder cannot be written, so neither can the configuration).
    LocationLock::Take take(const std::string& configPath, const LockHolder& me);
    // As take, but waits up to waitMs while another tarvex holds it (its change takes moments);
    // a window's hold is answered at once.
    LocationLock::Take takeWaiting(const std::string& configPath, const LockHolder& me, int waitMs);
    void release();
    bool held() const;

    const LockHolder& holder() const { return holder_; }
    const std::string& error() const { return error_; }

private:
    detail::LockFile* file_ = nullptr;
    LockHolder holder_;
    std::string error_;
};

}  // namespace ops
