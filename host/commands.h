// The terminal commands of the main window: "Run..." (1014), "Reset..." (1015) and the Command
// list's "Set date and time..." (2004 -> 2104). What they keep from one use to the next lives
// for the run, beside the main window, and is never saved.
#pragma once

#include "ops/terminal_commands.h"

#include <QString>

namespace host {

class MainWindow;

// The program a run asks for: the name as listed and the terminal's letter.
struct RunRequest {
    QString program;
    char letter = '\0';
};

struct CommandsRecord {
    RunRequest run;
    bool resetCurrentOnly = true;  // "Reset...": "Current" (set) or "All"
    ops::ClockSetting clock;       // "Set Date & Time...": only its current-only flag carries over
};

// The main window's record, made on first use.
CommandsRecord& CommandsOf(MainWindow& window);

}  // namespace host
