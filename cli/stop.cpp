#include "stop.h"

#include <csignal>

namespace cli {

namespace {

volatile std::sig_atomic_t g_stop = 0;
// Lock-free, so the handler may set it.
std::atomic<bool> g_stopFlag{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void OnStopSignal(int) {
    g_stop = 1;
    g_stopFlag.store(true);
}

}  // namespace

void WatchForStop() {
    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);
}

bool StopRequested() { return g_stop != 0; }

const std::atomic<bool>* StopFlag() { return &g_stopFlag; }

}  // namespace cli
