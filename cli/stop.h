// A stop asked of the run from outside (Ctrl-C, systemd stopping the unit or the timer's run
// going over its time) or by the run's own --deadline: the copy or poll under way ends after its
// current step, the way the window's "Stop" ends it, so that no half-written file is left behind
// and every record written has been acknowledged or will come again.
#pragma once

#include <atomic>
#include <chrono>

namespace cli {

// Takes SIGINT and SIGTERM from now on.
void WatchForStop();

// The run stops itself once this moment has passed (no deadline before it is set).
void SetDeadline(std::chrono::steady_clock::time_point when);
// True once the deadline passed.
bool DeadlinePassed();

// True once a stop was asked, or the deadline passed.
bool StopRequested();

// Waits up to the given time, less when a stop comes or the deadline passes first; true when
// the whole wait went by.
bool WaitUnlessStopped(std::chrono::milliseconds wait);

// The same (a stop or the deadline) as a flag a drain looks at before each of its requests.
const std::atomic<bool>* StopFlag();

}  // namespace cli
