/*
 * Guards a configuration file through an exclusive lock on a ".lock" file beside it, and reports
 * who holds the lock when it is taken. take tries once, takeWaiting repeats it while the holder is
 * expected to be brief, and release or the destructor lets go.
 */
#include "ops/config_lock.h"

#include <chrono>
#include <thread>

namespace ops {

std::string ConfigLockPath(const std::string& configPath) { return configPath + ".lock"; }

ConfigLock::ConfigLock() = default;
ConfigLock::~ConfigLock() { release(); }

LocationLock::Take ConfigLock::take(const std::string& configPath, const LockHolder& me) {
    // A lock already held by this object goes first, so a second take cannot run into it; it stays
    // gone even if the new attempt fails.
    release();
    error_.clear();
    holder_ = {};
    const std::filesystem::path path = ConfigLockPath(configPath);
    bool held = false;
    file_ = detail::LockExclusive(path, me.text(), &held, &error_);
    if (file_) {
        holder_ = me;
        return LocationLock::Take::Taken;
    }
    if (held) {
        holder_ = LockHolder::parse(detail::ReadLockText(path));
        return LocationLock::Take::Held;
    }
    // A failure thus has a text even when the lock call gave no reason.
    if (error_.empty()) error_ = path.string();
    return LocationLock::Take::Failed;
}

LocationLock::Take ConfigLock::takeWaiting(const std::string& configPath, const LockHolder& me, int waitMs) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        const LocationLock::Take t = take(configPath, me);
        // An empty text: the holder has the lock but has not written its name yet.
        const bool brief = holder_.program == "tarvex" || holder_.program.empty();
        // The time is checked after the attempt, so a waitMs of 0 still tries once. A holder with
        // another program name is reported at once, without waiting.
        if (t != LocationLock::Take::Held || !brief || std::chrono::steady_clock::now() >= until)
            return t;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void ConfigLock::release() {
    if (file_) detail::Unlock(file_);
    file_ = nullptr;
}

bool ConfigLock::held() const { return file_ != nullptr; }

}  // namespace ops
