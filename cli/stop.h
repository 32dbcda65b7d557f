// A stop asked of the run from outside (Ctrl-C, systemd stopping the unit or the timer's run
// going over its time): the copy or poll under way ends after its current step, the way the
// window's "Stop" ends it, so that no half-written file is left behind and every record written
// has been acknowledged or will come again.
#pragma once

#include <atomic>

namespace cli {

// Takes SIGINT and SIGTERM from now on.
void WatchForStop();

// True once a stop was asked.
bool StopRequested();

// The same as a flag a drain looks at before each of its requests.
const std::atomic<bool>* StopFlag();

}  // namespace cli
