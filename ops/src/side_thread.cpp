/*
 * Runs one call at a time on a thread that is created at the first start and kept for later ones.
 * The call is handed over under the mutex, run executes it unlocked, and wait blocks until its
 * result is stored.
 */
#include "ops/side_thread.h"

#include <utility>

namespace ops {

SideThread::~SideThread() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        quit_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void SideThread::start(std::function<bool()> call) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        call_ = std::move(call);
        pending_ = true;
        done_ = false;
    }
    if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
    changed_.notify_all();
}

bool SideThread::wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return done_; });
    return result_;
}

void SideThread::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return pending_ || quit_; });
        // Pending work is tested before quit_, so a call handed over just before destruction still
        // runs, and the destructor's join waits for it.
        if (pending_) {
            pending_ = false;
            std::function<bool()> call = std::move(call_);
            lock.unlock();
            const bool result = call();
            lock.lock();
            result_ = result;
            done_ = true;
            changed_.notify_all();
        } else if (quit_) {
            return;
        }
    }
}

}  // namespace ops
