// When a line is due: every so long ("every 15m") or once a day at a local time ("daily 02:30").
#pragma once

#include "store/store.h"

#include <optional>
#include <string>
#include <string_view>

namespace store {

// "15m", "90s", "1h30m", "2h": the schedule text "every ..." in its shortest spelling; nullopt
// for anything else (nothing, zero, an unknown unit).
std::optional<std::string> EverySchedule(std::string_view interval);
// "02:30" (24-hour local time): "daily 02:30"; nullopt for anything else.
std::optional<std::string> DailySchedule(std::string_view time);
// Whether text is a schedule the two above make.
bool ValidSchedule(std::string_view text);

// The first due time after a run that ended at end: end plus the interval, or the next time of day.
Micros NextDue(std::string_view schedule, Micros end);

// "2026-12-20T02:30:00Z" (UTC, seconds) and back; Parse takes a date alone, a 'T' or a space
// before the time, and an optional Z. nullopt for anything else.
std::string TimeText(Micros t);
std::optional<Micros> ParseTime(std::string_view text);

}  // namespace store
