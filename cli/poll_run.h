// One polling run on one location, unattended: the polling window's ticks and drains, ended by
// itself once every chosen terminal has answered "no more records" or stayed silent.
#pragma once

#include "app.h"

#include <string>
#include <vector>

namespace cli {

// Tick period of the polling window: one address is asked per tick.
inline constexpr int kPollTickMs = 100;
// A terminal that keeps giving other answers (an error, a length the room cannot take) is
// asked again on this many passes before it counts as failed; one that has not answered at all
// in this run is asked on this many passes before it counts as silent.
inline constexpr int kPollGiveUpPasses = 3;
// A terminal that answered before and then times out on this many passes in a row has gone
// from the line; until then a time-out on a lossy line is only a pass without its records.
inline constexpr int kPollLostPasses = 8;

struct PollSpec {
    std::string file;       // the poll data file
    bool append = true;     // add to an existing file
    char only = '\0';       // one address, or '\0' for every address in use
};

struct AddressOutcome {
    char address = '\0';
    int records = 0;
    enum class End { Pending, NoMoreRecords, Silent, Lost, GaveUp, Confused, FileWrite, FileHeld, LineLost } end = End::Pending;
    bool answered = false;  // it answered at least once in this run
    int timeouts = 0;       // passes in a row without an answer
    int otherAnswers = 0;   // passes in a row that gave up after other answers
    const char* endText() const;
};

struct PollOutcome {
    std::string location;
    std::string file;
    int exit = kExitOk;
    bool lineLost = false;  // the line went away during the poll
    std::vector<AddressOutcome> addresses;
    int records() const;
    // "A 12, B 0 silent, C 3 gave up"
    std::string summary() const;
};

// Polls location into spec.file; failures reported as they happen; the per-address results and
// the summary line are left to the caller.
PollOutcome PollLocation(Report& report, const core::LocationRecord& location, const PollSpec& spec);

// Polls each location with its spec, jobs of them at a time, each on a thread of its own; the
// outcomes in the order of the locations. Locations given one group number (groups, by index;
// none given: each its own) are polled one after the other, as one line or one telephone line
// takes them.
std::vector<PollOutcome> PollSideBySide(Report& report, const std::vector<const core::LocationRecord*>& locations,
                                        const std::vector<PollSpec>& specs, int jobs,
                                        const std::vector<int>& groups = {});

}  // namespace cli
