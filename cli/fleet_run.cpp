#include "fleet_run.h"

#include "core/address.h"
#include "core/config_block.h"
#include "fleet_sink.h"
#include "ops/poll.h"
#include "fleet_store.h"
#include "poll_run.h"
#include "session.h"
#include "stop.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <list>
#include <mutex>
#include <thread>

namespace cli {

namespace {

using Clock = std::chrono::steady_clock;

// How soon a line that was in use on this machine is due again.
constexpr store::Micros kInUseRetry = 30'000'000;

std::string HostName() {
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0) return "localhost";
    return name;
}

// The leases this poller holds, renewed on a connection of their own every third of the lease's
// length, so that a drain of thousands of records keeps its line. A lease found taken over is
// marked lost and its drain's stop flag raised, as it is for every lease on SIGTERM: the drain
// stops before its next request (a lost lease's commits would be refused anyway).
class LeaseKeeper {
public:
    struct Held {
        store::Lease lease;
        std::atomic<bool> lost{false};
        std::atomic<bool> stop{false};  // the drain's stop flag: lost, or a stop asked
    };

    LeaseKeeper(std::unique_ptr<store::Store> db, store::Micros lease) : db_(std::move(db)), lease_(lease) {
        thread_ = std::thread([this] { run(); });
    }
    ~LeaseKeeper() {
        {
            std::lock_guard<std::mutex> hold(mutex_);
            ending_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }

    Held* add(const store::Lease& lease) {
        std::lock_guard<std::mutex> hold(mutex_);
        held_.emplace_back();
        held_.back().lease = lease;
        return &held_.back();
    }
    void remove(Held* h) {
        std::lock_guard<std::mutex> hold(mutex_);
        held_.remove_if([h](const Held& x) { return &x == h; });
    }

private:
    void run() {
        std::unique_lock<std::mutex> hold(mutex_);
        const auto period = std::chrono::microseconds(std::max<store::Micros>(lease_ / 3, 100'000));
        auto renewAt = std::chrono::steady_clock::now() + period;
        // Woken often to pass a stop on at once; the renewals keep their own period.
        while (!wake_.wait_for(hold, std::chrono::milliseconds(50), [this] { return ending_; })) {
            const bool stopping = StopRequested();
            const bool renewing = std::chrono::steady_clock::now() >= renewAt;
            if (renewing) renewAt += period;
            for (Held& h : held_) {
                if (renewing && !h.lost && !db_->renew(h.lease, lease_) && db_->error().empty()) h.lost = true;
                // A store that failed to answer: tried again next period; the drain's own commits
                // find out whether the store is gone.
                if (stopping || h.lost) h.stop = true;
            }
        }
    }

    std::unique_ptr<store::Store> db_;
    store::Micros lease_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::list<Held> held_;
    bool ending_ = false;
    std::thread thread_;
};

struct LineRun {
    store::RunEnd end;
    bool storeFailed = false;  // the store went away: the lease may not be given back
};

// Polls one claimed line as tarvex poll polls a location, into the store.
LineRun PollLine(Report& report, store::Store& db, const store::Lease& lease, LeaseKeeper::Held& held,
                 store::Micros start) {
    LineRun run;
    run.end.start = start;
    core::LocationRecord location{};
    if (lease.location.size() != sizeof location) {
        run.end.result = "unusable";
        run.end.failure = "the line's location record is not one this program reads";
        report.fail(kExitUsage, lease.name, '\0', run.end.failure);
        return run;
    }
    std::memcpy(static_cast<void*>(&location), lease.location.data(), sizeof location);
    std::string addresses = AddressesInUse(location);
    Session session(report, location);
    if (const int opened = session.open(); opened != kExitOk) {
        if (opened == kExitInUse) {
            // The window or a tarvex of this machine has the line: try again soon rather than
            // at the schedule's next turn.
            run.end.result = "in use";
            run.end.failure = "the line is in use on this machine";
            run.end.retryAfter = kInUseRetry;
        } else {
            run.end.result = "unreachable";
            run.end.failure = "line " + LineText(location) + " not reached";
        }
        return run;
    }
    report.exchange(lease.name, '\0', std::string("Polling"), std::nullopt, 0);

    const auto stop = [&] { return StopRequested() || held.stop.load(); };
    StoreSink sink(db, lease);
    ops::PollPasses passes = ops::PollPasses::All();
    std::string pending = addresses, silent, gaveUp;
    std::vector<int> otherAnswers(core::kAddressCount, 0);
    auto next = Clock::now();
    bool failed = false;
    while (!pending.empty() && !failed) {
        if (stop()) break;
        next += std::chrono::milliseconds(kPollTickMs);
        std::this_thread::sleep_until(next);
        if (Clock::now() > next) next = Clock::now();
        const ops::PollPasses::Tick tick = passes.begin(location.addressFlags);
        if (tick.kind == ops::PollPasses::Tick::Silent) break;
        if (tick.kind != ops::PollPasses::Tick::Poll) {
            passes.advance();
            continue;
        }
        const char letter = core::AddressLetter(tick.index);
        const ops::DrainResult drain =
            ops::DrainAddress(session.link(), letter, sink, nullptr, ops::Pause::AsLineAsks, &held.stop);
        passes.answered(drain.answers);
        passes.advance();
        run.end.records = sink.stored();
        const auto done = [&](std::string* into) {
            const std::size_t at = pending.find(letter);
            if (at == std::string::npos) return;
            pending.erase(at, 1);
            if (into) *into += letter;
        };
        switch (drain.end) {
            case ops::DrainEnd::EndOfRecords: done(nullptr); break;
            case ops::DrainEnd::TimedOut: done(&silent); break;
            // A terminal drawing a new epoch for every answer: polled no more in this run.
            case ops::DrainEnd::Confused: done(&gaveUp); break;
            case ops::DrainEnd::FileHeld: break;  // a poll file's end; the store has no file
            case ops::DrainEnd::GaveUp:
                if (!drain.stopped && ++otherAnswers[static_cast<std::size_t>(tick.index)] >= kPollGiveUpPasses)
                    done(&gaveUp);
                break;
            case ops::DrainEnd::WriteFailed:
                failed = true;
                run.storeFailed = !sink.fenced();
                // Its records are still on the terminal: due again as soon as the store answers
                // (a crashed server's lease runs out with the line still due; a cut connection's
                // line is given back on a new one).
                run.end.reschedule = sink.fenced();
                run.end.result = sink.fenced() ? "taken over" : "store failed";
                run.end.failure = drain.error;
                report.fail(sink.fenced() ? kExitTerminal : kExitStore, lease.name, letter,
                            (sink.fenced() ? "lease lost, records left on the terminal: "
                                           : "store failed, records left on the terminal: ") + drain.error);
                break;
        }
    }
    if (!failed) {
        if (held.lost) {
            run.end.result = "taken over";
            run.end.failure = "the lease ran out and another poller took the line";
        } else if (StopRequested()) {
            run.end.result = "stopped";
            run.end.reschedule = false;
            report.exchange(lease.name, '\0', std::nullopt, std::string("<STOPPED>"), 0);
        } else {
            for (char a : pending) silent += a;  // the passes ended by silence
            run.end.result = silent.empty() && gaveUp.empty() ? "done" : "silent";
            if (!silent.empty()) run.end.failure = "no answer from " + silent;
            if (!gaveUp.empty()) run.end.failure += (run.end.failure.empty() ? "" : "; ") + std::string("gave up on ") + gaveUp;
        }
    }
    report.history(lease.name, '\0', "IPoll " + std::to_string(run.end.records) + " records into the store: " +
                                         run.end.result);
    return run;
}

}  // namespace

int RunFleet(Report& report, const FleetRunOptions& options) {
    auto first = OpenStore(report, options.store);
    if (!first) return kExitStore;
    const std::optional<store::Micros> runStart = first->now();
    if (!runStart) return StoreFailed(report, *first, "no clock");
    if (!first->dueCount(0)) return StoreFailed(report, *first, "not ready");
    LeaseKeeper keeper(std::move(first), options.lease);
    const std::string holder = HostName() + ":" + std::to_string(::getpid());

    std::atomic<long long> polled{0}, records{0};
    const auto worker = [&](int index) {
        const std::string me = holder + "/" + std::to_string(index);
        std::unique_ptr<store::Store> db;
        bool reported = false;
        const auto pause = [](int ms) {
            for (int i = 0; i < ms / 50 && !StopRequested(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        };
        while (!StopRequested()) {
            if (!db) {
                std::string error;
                db = store::Open(StoreUrl(options.store, &error), &error);
                if (!db) {
                    if (!reported) report.fail(kExitStore, "", '\0', "store " + error + " (trying again)");
                    reported = true;
                    pause(1000);
                    continue;
                }
            }
            const std::optional<store::Micros> now = db->now();
            const store::Micros dueBy = options.once ? *runStart : now.value_or(0);
            auto claimed = now ? db->claim(me, 1, dueBy, options.lease) : std::nullopt;
            if (!claimed) {
                if (!reported) StoreFailed(report, *db, "no claim (trying again)");
                reported = true;
                pause(1000);
                continue;
            }
            reported = false;
            if (claimed->empty()) {
                if (options.once) {
                    // Lines due at the start that another poller holds: wait for them, since a
                    // poller that died leaves its lines to us once its leases run out.
                    const std::optional<int> left = db->dueCount(*runStart);
                    if (left && *left == 0) break;
                }
                pause(options.once ? 200 : 1000);
                continue;
            }
            for (const store::Lease& lease : *claimed) {
                LeaseKeeper::Held* held = keeper.add(lease);
                const LineRun run = PollLine(report, *db, lease, *held, *now);
                keeper.remove(held);
                ++polled;
                records += run.end.records;
                if (!db->release(lease, run.end) && !run.storeFailed)
                    StoreFailed(report, *db, "the line " + lease.name + " was not given back");
                if (run.storeFailed) pause(500);
            }
        }
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < std::max(1, options.workers); ++i) threads.emplace_back(worker, i);
    for (auto& t : threads) t.join();

    const std::string summary = std::to_string(polled.load()) + " line runs, " + std::to_string(records.load()) + " records";
    report.history("", '\0', "IFleet run by " + holder + ": " + summary);
    report.result("fleet run " + summary, nlohmann::json{{"runs", polled.load()}, {"records", records.load()}, {"holder", holder}});
    if (StopRequested()) return report.fail(kExitStopped, "", '\0', "stopped; every record acknowledged is in the store");
    return report.worst();
}

}  // namespace cli
