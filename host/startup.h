// The program's frame: start-up, the main window's run, and shutdown, in their fixed order.
#pragma once

#include "core/config_file.h"
#include "ops/config_lock.h"
#include "tarvex.h"

namespace host {

struct StartupOptions {
    core::ConfigPaths paths;                          // where the configuration file is kept
    int (TARVEX_CALL* init)(TarvexContext*) = &Tarvex_Init;  // the link library's start
    bool splash = true;
};

// The configuration paths of this program: beside it, and in the user's configuration folder.
core::ConfigPaths ProgramConfigPaths();

// Takes the configuration's lock for the window's run (waiting out a tarvex that is changing the
// file). False when another window holds it or it cannot be made: the window runs all the same.
bool HoldConfiguration(ops::ConfigLock& lock, const core::ConfigPaths& paths);

// Runs the whole program inside an existing QApplication; returns the exit code (always 0).
// When the link library cannot start, it ends at once and leaves the configuration untouched.
int RunTarvexApp(const StartupOptions& options);

}  // namespace host
