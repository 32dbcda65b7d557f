/*
 * Owns one open poll data file and guards it with an exclusive lock between programs. open() only
 * gets the handle; lock() must come before append(), since it empties the file when that was asked
 * for and reads the size to which append() cuts back a partial record. The platform work goes
 * through the detail functions, most of which put the reason of a failure in error_. A small
 * holder file names who took the lock, for the message to whoever waits in vain.
 */
#include "ops/poll_file.h"

#include "ops/state_folder.h"

#include <cctype>
#include <chrono>
#include <fstream>
#include <sstream>
#include <system_error>
#include <thread>

namespace ops {

namespace fs = std::filesystem;

namespace {

// Who holds a poll file, kept beside the ledgers: the file's own lock says only that it is held.
fs::path HolderFile(const std::string& identity) {
    const fs::path state = StateFolder();
    if (state.empty() || identity.empty()) return {};
    std::string name;
    // An identity may be a path, so what could split or spoil a file name becomes '_': /a/b.dat
    // gives _a_b_dat.
    for (char c : identity) name += (std::isalnum(static_cast<unsigned char>(c)) || c == '-') ? c : '_';
    if (name.size() > 120) name = name.substr(name.size() - 120);
    return state / "poll" / (name + ".holder");
}

}  // namespace

struct PollFile::Handle {
    detail::PollHandle* h = nullptr;
};

std::string FileIdentity(const fs::path& path) { return detail::PathIdentity(path); }

PollFile::PollFile() = default;

PollFile::~PollFile() { close(); }

bool PollFile::open(const std::string& path, bool append) {
    close();
    path_ = path;
    detail::PollHandle* h = detail::OpenAppending(path, &error_);
    if (!h) return false;
    handle_ = std::make_unique<Handle>();
    handle_->h = h;
    identity_ = detail::HandleIdentity(h, path);
    // Emptying waits for lock(): done here, it would wipe a file that another program is still
    // filling.
    emptyOnLock_ = !append;
    return true;
}

bool PollFile::isOpen() const { return handle_ && handle_->h; }

PollFile::Lock PollFile::lock(int waitMs, const LockHolder& me) {
    if (!isOpen()) return Lock::Failed;
    if (locked_) return Lock::Taken;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        bool held = false;
        if (detail::TryLockPoll(handle_->h, &held, &error_)) break;
        // Only a lock held elsewhere is worth waiting for; other errors end the wait at once. With
        // waitMs 0 a single try is made.
        if (!held) return Lock::Failed;
        if (std::chrono::steady_clock::now() >= deadline) {
            std::ifstream in(HolderFile(identity_), std::ios::binary);
            std::ostringstream text;
            text << in.rdbuf();
            holder_ = LockHolder::parse(text.str());
            error_ = "the poll file " + path_ + " is in use by " + holder_.describe();
            return Lock::Held;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    locked_ = true;
    if (emptyOnLock_) {
        // Cleared before the cut, so a later lock on the same open file keeps the records appended
        // since.
        emptyOnLock_ = false;
        if (!detail::TruncatePoll(handle_->h, 0, &error_)) {
            unlock();
            return Lock::Failed;
        }
    }
    // Read anew each time the lock is taken, as another program may have appended in between.
    if (!detail::PollSize(handle_->h, &size_)) {
        error_ = "the size of " + path_ + " cannot be read";
        unlock();
        return Lock::Failed;
    }
    // Best effort: the lock stands even if its holder cannot be noted.
    if (const fs::path holder = HolderFile(identity_); !holder.empty()) {
        std::error_code ec;
        fs::create_directories(holder.parent_path(), ec);
        std::ofstream(holder, std::ios::binary | std::ios::trunc) << me.text();
    }
    return Lock::Taken;
}

void PollFile::unlock() {
    if (isOpen() && locked_) detail::UnlockPoll(handle_->h);
    locked_ = false;
}

bool PollFile::append(const std::uint8_t* bytes, std::size_t length) {
    if (!isOpen() || !locked_) {
        error_ = "the poll file is not open";
        return false;
    }
    if (length == 0) return true;
    const std::size_t written = detail::AppendBytes(handle_->h, bytes, length, &error_);
    if (written == length) {
        size_ += length;
        return true;
    }
    // The head of a record alone would be taken for a record, and the record sent again would
    // follow it: the file goes back to where the record began.
    std::string cut;
    if (written > 0 && !detail::TruncatePoll(handle_->h, size_, &cut)) error_ += "; " + cut;
    return false;
}

bool PollFile::sync() { return isOpen() && detail::SyncPoll(handle_->h, &error_); }

// A file that is not open counts as closed well, so open() and the destructor can call this in any
// state.
bool PollFile::close() {
    if (!isOpen()) return true;
    unlock();
    bool ok = true;
    detail::ClosePoll(handle_->h, &ok);
    handle_.reset();
    return ok;
}

}  // namespace ops
