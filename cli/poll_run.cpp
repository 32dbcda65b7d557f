/*
 * Polls the addresses of a location into one poll file, and several locations side by side.
 * PollLocation opens the line, then the file, and runs ticks until no address is pending or
 * something ends the whole run. Each tick's drain result updates the outcome of one address; only
 * after the loop are the outcomes settled, reported and merged into one exit code. PollSideBySide
 * hands groups of locations to worker threads, each of which runs PollLocation for one location at
 * a time.
 */
#include "poll_run.h"

#include "core/address.h"
#include "ops/poll.h"
#include "ops/poll_file.h"
#include "ops/poll_file_sink.h"
#include "session.h"
#include "stop.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

namespace cli {

const char* AddressOutcome::endText() const {
    switch (end) {
        case End::NoMoreRecords: return "no more records";
        case End::Silent: return "silent";
        case End::Lost: return "stopped answering";
        case End::GaveUp: return "gave up";
        case End::LineLost: return "line lost";
        case End::Confused: return "confused terminal";
        case End::FileWrite: return "poll file not written";
        case End::FileHeld: return "poll file in use";
        case End::Pending: break;
    }
    // Ended by a stop or the poll file: an address whose drain had begun gave some of its records.
    return records > 0 ? "not polled to the end" : "not polled";
}

int PollOutcome::records() const {
    int n = 0;
    for (const auto& a : addresses) n += a.records;
    return n;
}

// Address A drained with 12 records and B that never answered give "A 12, B 0 silent".
std::string PollOutcome::summary() const {
    std::string s;
    for (const auto& a : addresses) {
        if (!s.empty()) s += ", ";
        s += std::string(1, a.address) + " " + std::to_string(a.records);
        if (a.end != AddressOutcome::End::NoMoreRecords) s += std::string(" ") + a.endText();
    }
    return s.empty() ? std::string("no address polled") : s;
}

// Several failures can meet in one run. The later ones are merged with std::max, so an exit code
// already set is only ever raised: a refusing terminal (1) on a line that was then lost (3) ends
// as 3.
PollOutcome PollLocation(Report& report, const core::LocationRecord& location, const PollSpec& spec) {
    PollOutcome out;
    out.location = NameOf(location);
    out.file = spec.file;
    // A zero in spec.only selects all the addresses in use.
    for (char a : AddressesInUse(location))
        if (!spec.only || a == spec.only) out.addresses.push_back({a});

    // The line comes before the file, so a line that cannot be reached, or a stop that came
    // meanwhile, returns before the poll file is opened.
    Session session(report, location);
    if ((out.exit = session.open()) != kExitOk) return out;

    if (StopRequested()) {
        out.exit = report.fail(kExitStopped, out.location, '\0', "stopped before polling");
        return out;
    }
    ops::PollFile file;
    if (!file.open(spec.file, spec.append)) {
        out.exit = report.fail(kExitLocalFile, out.location, '\0', "File create: " + spec.file);
        return out;
    }
    report.exchange(out.location, '\0', std::string("Polling"), std::nullopt, 0);
    // The file locked for each drain (the window or another tarvex may poll into it too), with
    // its ledger: a record whose acknowledgement went with a dropped line comes again and is not
    // written twice.
    ops::PollFileSink sink(file, ops::ThisProcess("tarvex", out.location));

    ops::PollPasses passes =
        spec.only ? ops::PollPasses::Only(core::AddressIndexChecked(spec.only)) : ops::PollPasses::All();
    // Gives null for a letter that is not in this run's list; the loop skips such a tick.
    const auto outcomeOf = [&](char letter) -> AddressOutcome* {
        for (auto& a : out.addresses)
            if (a.address == letter) return &a;
        return nullptr;
    };
    const auto pending = [&] {
        for (const auto& a : out.addresses)
            if (a.end == AddressOutcome::End::Pending) return true;
        return false;
    };

    // Ticks come at the window's period; a tick that takes longer is followed at once.
    auto next = std::chrono::steady_clock::now();
    bool fileFailed = false;
    bool stopped = false;
    std::string fileError;
    while (pending()) {
        if ((stopped = StopRequested())) break;
        next += std::chrono::milliseconds(kPollTickMs);
        std::this_thread::sleep_until(next);
        // Starts the schedule afresh from now after a late tick. If a tick took 3.5 periods, the
        // next one runs at once and the one after it a full period later; without this, the missed
        // periods would be made up in a burst.
        if (std::chrono::steady_clock::now() > next) next = std::chrono::steady_clock::now();
        // A finished address is polled no more: its ticks pass as the window's do for the
        // addresses outside its range.
        for (const auto& a : out.addresses)
            if (a.end != AddressOutcome::End::Pending) passes.exclude(core::AddressIndexChecked(a.address));
        // The stop flag goes into the tick as well, so that a stop need not wait for the drain to
        // finish; it then shows as step.drain.stopped.
        const ops::PollStep step = ops::PollTick(passes, session.link(), location.addressFlags, sink, nullptr, nullptr,
                                                 ops::Pause::AsLineAsks, StopFlag());
        if (!step.drain.warning.empty()) {
            report.history(out.location, '\0', "I" + step.drain.warning);
            std::fprintf(stderr, "tarvex: %s: %s\n", out.location.c_str(), step.drain.warning.c_str());
        }
        if (step.ended()) break;  // the window's own end: passes without a single answer
        if (step.tick.kind != ops::PollPasses::Tick::Poll) continue;
        AddressOutcome* a = outcomeOf(core::AddressLetter(step.tick.index));
        if (!a) continue;
        // Counted before the stop and the end are looked at, so records from a drain that was cut
        // short are still in the total.
        a->records += step.drain.records;
        // Any answer restarts the count of time-outs, but not otherAnswers, which adds up over the
        // whole run. A drain that answers and then times out in the same tick therefore leaves
        // timeouts at 1, not 0.
        if (step.drain.answers > 0) {
            a->answered = true;
            a->timeouts = 0;
        }
        if (step.drain.stopped) {
            stopped = true;
            break;
        }
        switch (step.drain.end) {
            case ops::DrainEnd::EndOfRecords: a->end = AddressOutcome::End::NoMoreRecords; break;
            case ops::DrainEnd::TimedOut:
                // On a lossy line a time-out is one pass without the rest of the records: the
                // address comes again, as in the window.
                ++a->timeouts;
                // Silent is kept for an address that has not answered once in this run; one that
                // has answered can end here only by the second limit.
                if (!a->answered && a->timeouts >= kPollGiveUpPasses) a->end = AddressOutcome::End::Silent;
                else if (a->timeouts >= kPollLostPasses) a->end = AddressOutcome::End::Lost;
                break;
            case ops::DrainEnd::GaveUp:
                if (++a->otherAnswers >= kPollGiveUpPasses) a->end = AddressOutcome::End::GaveUp;
                break;
            // Ends this address alone; the others are polled on.
            case ops::DrainEnd::Confused:
                a->end = AddressOutcome::End::Confused;
                report.history(out.location, a->address, std::string("I") + ops::kConfusedText);
                break;
            // All addresses write to the same file, so a failure here ends the loop for the whole
            // location, not just for this address.
            case ops::DrainEnd::WriteFailed:
                a->end = AddressOutcome::End::FileWrite;
                fileFailed = true;
                fileError = step.drain.error;
                break;
            case ops::DrainEnd::FileHeld:
                a->end = AddressOutcome::End::FileHeld;
                fileFailed = true;
                fileError = step.drain.error;
                break;
        }
        if (fileFailed) break;
        // A line that went away leaves the terminals unasked, not silent.
        if (session.lineLost()) break;
    }
    std::string lost;
    out.lineLost = session.lineLost(&lost);
    // Closed before the result is judged: a close that fails makes the run a file failure even
    // when every address was drained.
    const bool closed = file.close();
    if (fileFailed || !closed || stopped) {
        report.exchange(out.location, '\0', std::nullopt, std::string("<STOPPED>"), 0);
        if (stopped)
            out.exit = report.fail(kExitStopped, out.location, '\0', "stopped; the records written are kept");
        else if (fileError.empty() || !fileFailed)
            out.exit = report.fail(kExitLocalFile, out.location, '\0', "File write: " + spec.file);
    }
    // Time-outs on a line that went away say nothing about the terminals, so Silent and Lost are
    // taken back along with Pending. Addresses that ended otherwise keep their end. A stop (6)
    // stays above the line's 3.
    if (out.lineLost) {
        std::string unasked;
        for (auto& a : out.addresses)
            if (a.end == AddressOutcome::End::Pending || a.end == AddressOutcome::End::Silent ||
                a.end == AddressOutcome::End::Lost) {
                a.end = AddressOutcome::End::LineLost;
                unasked += (unasked.empty() ? "" : ", ") + std::string(1, a.address);
            }
        out.exit = std::max(out.exit, report.fail(kExitLine, out.location, '\0',
                                                  "the line was lost: " + lost + "; not polled to the end: " + unasked +
                                                      " (the records written are kept)"));
    }
    for (auto& a : out.addresses) {
        if (a.end == AddressOutcome::End::LineLost) continue;  // the line's failure, said once
        // Not asked because polling stopped or the poll file failed: no failure of its own.
        if (a.end == AddressOutcome::End::Pending && (stopped || fileFailed)) continue;
        // Still pending here means that the passes ended by themselves through step.ended(), since
        // a stop, a file failure and a lost line have been dealt with above.
        if (a.end == AddressOutcome::End::Pending) a.end = a.answered ? AddressOutcome::End::Lost : AddressOutcome::End::Silent;
        switch (a.end) {
            case AddressOutcome::End::NoMoreRecords: break;
            case AddressOutcome::End::FileHeld:
                out.exit = std::max(out.exit, report.fail(kExitInUse, out.location, a.address,
                                                          fileError + "; the records stay on the terminal"));
                break;
            case AddressOutcome::End::FileWrite:
                out.exit = std::max(out.exit, report.fail(kExitLocalFile, out.location, a.address,
                                                          fileError + "; the record stays on the terminal"));
                break;
            // Takes Silent, Lost, Confused and GaveUp, the ends that are the terminal's own.
            default:
                report.fail(kExitTerminal, out.location, a.address,
                            a.end == AddressOutcome::End::Silent     ? "no answer to the poll <TIMEOUT>"
                            : a.end == AddressOutcome::End::Lost     ? "stopped answering the poll <TIMEOUT>"
                            : a.end == AddressOutcome::End::Confused ? ops::kConfusedText
                                                                     : "polling gave up after repeated errors");
                out.exit = std::max(out.exit, static_cast<int>(kExitTerminal));
                break;
        }
    }
    // Comes last because the summary reads the ends settled above.
    report.history(out.location, '\0', "IPoll " + std::to_string(out.records()) + " records: " + out.summary());
    return out;
}

// Outcomes come back in the order of the locations, whichever finishes first. specs needs an entry
// for each location, while groups may be shorter or empty.
std::vector<PollOutcome> PollSideBySide(Report& report, const std::vector<const core::LocationRecord*>& locations,
                                        const std::vector<PollSpec>& specs, int jobs, const std::vector<int>& groups) {
    // Locations of one group are polled one after the other by one worker; groups side by side.
    std::vector<std::vector<std::size_t>> byGroup;
    std::vector<int> seen;
    for (std::size_t i = 0; i < locations.size(); ++i) {
        // A location without a group gets a negative number of its own (index 0 gives -1, index 2
        // gives -3) and so shares a worker's queue with no other. Group numbers passed in must not
        // be negative, or they could meet these. With groups {7, 7} and three locations, byGroup
        // becomes {0, 1}, {2}.
        const int g = i < groups.size() ? groups[i] : -1 - int(i);
        const auto at = std::find(seen.begin(), seen.end(), g);
        if (at == seen.end()) {
            seen.push_back(g);
            byGroup.push_back({i});
        } else {
            byGroup[std::size_t(at - seen.begin())].push_back(i);
        }
    }
    // Sized in full before the threads start: each worker writes only the slots of its own groups,
    // so no lock is needed and no slot moves.
    std::vector<PollOutcome> outcomes(locations.size());
    std::atomic<std::size_t> nextJob{0};
    const auto worker = [&] {
        // The atomic increment gives each group to exactly one worker; a worker ends when the
        // number it draws is past the last group.
        for (std::size_t g; (g = nextJob++) < byGroup.size();)
            for (std::size_t i : byGroup[g]) outcomes[i] = PollLocation(report, *locations[i], specs[i]);
    };
    // A jobs value below 1 counts as 1, and there are no more threads than groups; with no
    // locations none is started.
    const std::size_t workers = std::min<std::size_t>(static_cast<std::size_t>(std::max(1, jobs)), byGroup.size());
    std::vector<std::thread> threads;
    for (std::size_t w = 0; w < workers; ++w) threads.emplace_back(worker);
    // The workers use this function's locals by reference, so all must have ended before it
    // returns.
    for (auto& t : threads) t.join();
    return outcomes;
}

}  // namespace cli
