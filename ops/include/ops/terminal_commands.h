// The commands that act on terminals rather than on their files: run a program, reset, set the
// clock. One call per terminal; the windows around them choose the terminals and record the
// answers.
#pragma once

#include "core/config_block.h"
#include "ops/acknowledge.h"

#include "tarvex.h"

#include <string>
#include <string_view>
#include <vector>

namespace ops {

// ---- run ----

// The name a terminal runs a program by: the listed name up to its first "." (the whole name
// when it has none, as for "Terminal").
std::string RunNameOf(std::string_view program);

// Tarvex_ESC_X with the run name of program. An answer 6 is acknowledged (with the pause) and
// becomes 4; any other answer is the status. A run name longer than a length byte holds is not
// sent (129).
int RunProgram(TarvexContext* ctx, char letter, std::string_view program,
               Pause pause = Pause::AsLineAsks);

// When the terminal-list line is a program file of the terminal at letter, its name: the line
// belongs to the letter, holds a vertical tab (the file has information) and its four characters
// before the tab are ".exe" in any case. Headers are never programs.
bool ProgramNameOfLine(std::string_view line, char letter, std::string* name);

// ---- reset ----

// Tarvex_ESC_A; the answer is only recorded, never acknowledged.
int ResetTerminal(TarvexContext* ctx, char letter);

// ---- clock ----

struct ClockSetting {
    int year = 2000;    // 1900..2099
    int month = 1;      // 1..12
    int day = 1;        // 1..31
    int hour = 0;       // 0..23
    int minute = 0;     // 0..59
    int second = 0;     // 0..59
    bool currentOnly = true;
};

inline constexpr int kFirstClockYear = 1900;
inline constexpr int kLastClockYear = 2099;

// Days of the month (1..12) in the year: February gains a day in years divisible by 4, loses it
// in years divisible by 100 and gains it back in years divisible by 400. 0 for another month.
int DaysInMonth(int year, int month);

// The 14 digits sent to a terminal: year (4), month, day, hour, minute, second (2 each).
std::string ClockTextOf(const ClockSetting& setting);

// Tarvex_ESC_M with the 14-digit clock text. An answer 6 is acknowledged (with the pause) and
// becomes 4; any other answer is the status. A text that is not 14 digits is not sent (128).
int SetTerminalClock(TarvexContext* ctx, char letter, const std::string& clockText,
                     Pause pause = Pause::AsLineAsks);

// ---- which terminals ----

// The letters a reset or clock command visits, in index order: the current address alone, or
// every address, each only when it is enabled in the location's flags.
std::vector<char> ChosenAddresses(const core::Int32LE* addressFlags, char current, bool currentOnly);

}  // namespace ops
