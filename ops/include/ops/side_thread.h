// One call at a time on a thread of its own, beside the caller: start() hands the call over and
// returns at once, wait() returns what it returned. The thread is made at the first call and kept
// until the object goes, so a call costs two wake-ups instead of a thread made and joined (which
// on a busy machine takes longer than a disk's sync).
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace ops {

class SideThread {
public:
    SideThread() = default;
    ~SideThread();
    SideThread(const SideThread&) = delete;
    SideThread& operator=(const SideThread&) = delete;

    // Runs call beside the caller. Only while no call is waiting to be taken back with wait().
    void start(std::function<bool()> call);
    // Waits for the call start() handed over and returns its result.
    bool wait();

private:
    void run();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::function<bool()> call_;
    bool pending_ = false;  // call_ handed over, not yet taken by the thread
    bool done_ = true;      // the last call's result is in
    bool result_ = false;
    bool quit_ = false;
    std::thread thread_;
};

}  // namespace ops
