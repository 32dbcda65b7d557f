#include "stop.h"

#include <atomic>
#include <csignal>
#include <thread>

namespace cli {

namespace {

// Both lock-free, so the handler may set them; atomics, because the drains' threads read them
// (a volatile sig_atomic_t is safe against the handler only on the thread it interrupts).
std::atomic<bool> g_stop{false};      // a signal came
std::atomic<bool> g_stopFlag{false};  // a signal came or the deadline passed
static_assert(std::atomic<bool>::is_always_lock_free);
std::atomic<std::chrono::steady_clock::rep> g_deadline{0};  // ticks since the clock's epoch; 0: none

extern "C" void OnStopSignal(int) {
    g_stop.store(true);
    g_stopFlag.store(true);
}

}  // namespace

void WatchForStop() {
    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);
}

void SetDeadline(std::chrono::steady_clock::time_point when) {
    const auto ticks = when.time_since_epoch().count();
    g_deadline = ticks != 0 ? ticks : 1;
    // A drain looks at the flag alone: it is raised when the moment comes.
    std::thread([when] {
        std::this_thread::sleep_until(when);
        g_stopFlag.store(true);
    }).detach();
}

bool DeadlinePassed() {
    const auto ticks = g_deadline.load();
    return ticks != 0 && std::chrono::steady_clock::now().time_since_epoch().count() >= ticks;
}

bool StopRequested() { return g_stop.load() || DeadlinePassed(); }

bool WaitUnlessStopped(std::chrono::milliseconds wait) {
    const auto until = std::chrono::steady_clock::now() + wait;
    while (std::chrono::steady_clock::now() < until) {
        if (StopRequested()) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return !StopRequested();
}

const std::atomic<bool>* StopFlag() { return &g_stopFlag; }

}  // namespace cli
