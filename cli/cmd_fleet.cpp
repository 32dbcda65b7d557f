// tarvex fleet ...: the lines of the store (import, add, remove, list, pause, resume), what
// their last runs did (status), and the poller (run).
#include "commands.h"
#include "fleet_import.h"
#include "fleet_run.h"
#include "fleet_store.h"
#include "store/schedule.h"

#include <CLI/CLI.hpp>

#include <cstring>
#include <memory>

namespace cli {

namespace {

using nlohmann::json;

// One instance serves all the fleet subcommands. That works because a command line may name just
// one of them, so their options can't overwrite each other.
struct FleetChoice {
    std::string store;
    std::string file;
    std::string name;
    std::string every;
    std::string daily;
    bool paused = false;
    bool replace = false;
    FleetRunOptions run;
    // Kept as text, as typed; the run command turns it into a duration just before the poller
    // starts.
    std::string lease = "30s";
};

// The schedule the options give ("every 15m" when none).
std::optional<std::string> ScheduleOf(Report& report, const FleetChoice& c) {
    // An empty string means "not given", which is why the options carry no default of their own.
    // nullopt is returned with the reason already reported, so the caller only has to return a
    // usage error.
    if (!c.every.empty() && !c.daily.empty()) {
        report.fail(kExitUsage, "", '\0', "give --every or --daily, not both");
        return std::nullopt;
    }
    // --daily wins over the default but not over a given --every, which was refused above. With
    // neither, "15m" is parsed like a typed value.
    const auto s = !c.daily.empty() ? store::DailySchedule(c.daily) : store::EverySchedule(c.every.empty() ? "15m" : c.every);
    if (!s)
        report.fail(kExitUsage, "", '\0',
                    !c.daily.empty() ? "bad --daily '" + c.daily + "' (a time of day, 02:30)"
                                     : "bad --every '" + c.every + "' (90s, 15m, 2h, 1h30m)");
    return s;
}

// Builds the stored form of a location. The record goes in as its raw bytes, so the memory layout
// of LocationRecord is part of what the store holds; RecordOf copies them back and relies on the
// same size.
store::Line LineOf(const core::LocationRecord& l, const std::string& schedule, bool paused, store::Micros now) {
    store::Line line;
    line.name = NameOf(l);
    const auto* p = reinterpret_cast<const std::uint8_t*>(&l);
    line.location.assign(p, p + sizeof l);
    line.schedule = schedule;
    // now comes from the store, so a new line is due by that clock, whatever the clock of this PC
    // says.
    line.dueAt = now;  // due at once
    line.paused = paused;
    return line;
}

// Shared by import and add. The schedule is checked before the store is opened, so a mistyped
// --every touches no data.
int AddLines(Report& report, const FleetChoice& c, const std::vector<core::LocationRecord>& locations) {
    const auto schedule = ScheduleOf(report, c);
    if (!schedule) return kExitUsage;
    auto db = OpenStore(report, c.store);
    if (!db) return kExitStore;
    // Read once for the whole batch, so all lines added together get the same due time.
    const auto now = db->now();
    if (!now) return StoreFailed(report, *db, "no clock");
    int added = 0;
    for (const core::LocationRecord& l : locations) {
        const store::Line line = LineOf(l, *schedule, c.paused, *now);
        // A line the store refuses is reported and left out, and the others are still added. There
        // is no rollback here: of three lines with one refused, two stay.
        if (!db->addLine(line, c.replace)) {
            report.fail(kExitStore, line.name, '\0', db->error());
            continue;
        }
        ++added;
        report.result(line.name + "\t" + *schedule + (c.paused ? "\tpaused" : ""),
                      json{{"added", line.name}, {"schedule", *schedule}, {"paused", c.paused}});
    }
    // Counts the lines that went in, not those that were read, and is written even when the count
    // is 0.
    report.history("", '\0', "IFleet: " + std::to_string(added) + " lines added to " + db->engine());
    return report.worst();
}

int Import(Report& report, const FleetChoice& c) {
    std::string error;
    const auto locations = ReadLocationsFile(c.file, &error);
    if (!locations) return report.fail(kExitLocalFile, "", '\0', error);
    // A readable file without locations is an error, so that an import of nothing doesn't pass for
    // a success.
    if (locations->empty()) return report.fail(kExitUsage, "", '\0', c.file + ": holds no location");
    return AddLines(report, c, *locations);
}

int Add(Report& report, const FleetChoice& c) {
    std::string error;
    // The wrapper in AddFleetCommands ignores the Configuration it is handed, so add loads the
    // file itself and reports its own failure.
    const auto config = LoadConfiguration(report.options().config, &error);
    if (!config) return report.fail(kExitLocalFile, "", '\0', error);
    const core::LocationRecord* l = FindLocation(*config->block, c.name);
    if (!l) return report.fail(kExitUsage, c.name, '\0', "no such location in " + config->path);
    // The record is copied into the list, so AddLines doesn't depend on the configuration block
    // that l points into.
    return AddLines(report, c, {*l});
}

int Remove(Report& report, const FleetChoice& c) {
    auto db = OpenStore(report, c.store);
    if (!db) return kExitStore;
    // Two failures are kept apart: a false return means that the store didn't work, while a true
    // return with found still false means that no line has this name. Pause uses the same scheme.
    bool found = false;
    if (!db->removeLine(c.name, &found)) return StoreFailed(report, *db, "remove " + c.name);
    if (!found) return report.fail(kExitUsage, c.name, '\0', "no such line in the store");
    report.result("removed " + c.name + " (its records stay)", json{{"removed", c.name}});
    return kExitOk;
}

// Both pause and resume come here and differ in the flag alone, so one path reports for both.
int Pause(Report& report, const FleetChoice& c, bool paused) {
    auto db = OpenStore(report, c.store);
    if (!db) return kExitStore;
    bool found = false;
    if (!db->setPaused(c.name, paused, &found)) return StoreFailed(report, *db, c.name);
    if (!found) return report.fail(kExitUsage, c.name, '\0', "no such line in the store");
    report.result(c.name + (paused ? "\tpaused" : "\tresumed"), json{{"line", c.name}, {"paused", paused}});
    return kExitOk;
}

core::LocationRecord RecordOf(const store::Line& line) {
    core::LocationRecord r{};
    // The size test guards the copy. Bytes of another length are not copied, and the zeroed record
    // is returned instead, so callers must expect an empty one.
    if (line.location.size() == sizeof r) std::memcpy(static_cast<void*>(&r), line.location.data(), sizeof r);
    return r;
}

// The text shows "paused" in place of the due time, as that time means little for a paused line;
// the JSON carries both.
int List(Report& report, const FleetChoice& c) {
    auto db = OpenStore(report, c.store);
    if (!db) return kExitStore;
    const auto lines = db->lines();
    if (!lines) return StoreFailed(report, *db, "list");
    for (const store::Line& l : *lines) {
        const core::LocationRecord r = RecordOf(l);
        report.result(l.name + "\t" + TypeName(r) + "\t" + LineText(r) + "\t" + AddressesInUse(r) + "\t" + l.schedule +
                          "\t" + (l.paused ? "paused" : "due " + store::TimeText(l.dueAt)),
                      json{{"name", l.name}, {"type", TypeName(r)}, {"line", LineText(r)},
                           {"addresses", AddressesInUse(r)}, {"schedule", l.schedule}, {"paused", l.paused},
                           {"due", store::TimeText(l.dueAt)}});
    }
    return kExitOk;
}

int Status(Report& report, const FleetChoice& c) {
    auto db = OpenStore(report, c.store);
    if (!db) return kExitStore;
    const auto lines = db->lines();
    // The store's clock is needed to judge the leases, so the command fails without it even when
    // the lines could be read.
    const auto now = db->now();
    if (!lines || !now) return StoreFailed(report, *db, "status");
    for (const store::Line& l : *lines) {
        // A holder's name alone isn't enough, since it can outlast its lease. The line counts as
        // held while leaseUntil lies after now; at equality it is free. An expired holder is
        // blanked in the JSON too.
        const bool held = !l.holder.empty() && l.leaseUntil > *now;
        const std::string holder = held ? l.holder : std::string();
        // A time of 0 stands for "no run yet" and shows as "-", as do an empty result and an empty
        // failure. The JSON has no such dash and passes the values on directly.
        report.result(l.name + "\t" + (l.lastStart ? store::TimeText(l.lastStart) : "-") + "\t" +
                          (l.lastEnd ? store::TimeText(l.lastEnd) : "-") + "\t" + std::to_string(l.lastRecords) +
                          " records\t" + (l.lastResult.empty() ? "-" : l.lastResult) + "\t" +
                          (l.lastFailure.empty() ? "-" : l.lastFailure) + "\t" + (held ? "held by " + holder : "free"),
                      json{{"name", l.name}, {"start", store::TimeText(l.lastStart)}, {"end", store::TimeText(l.lastEnd)},
                           {"records", l.lastRecords}, {"result", l.lastResult}, {"failure", l.lastFailure},
                           {"failure_at", store::TimeText(l.lastFailureAt)}, {"holder", holder},
                           {"paused", l.paused}, {"due", store::TimeText(l.dueAt)}});
    }
    return kExitOk;
}

// Options every line-making command takes.
void ScheduleOptions(CLI::App& cmd, FleetChoice& c) {
    // The defaults are in the help text alone. ScheduleOf tells from the empty strings that
    // neither option was given.
    cmd.add_option("--every", c.every, "Poll every so long: 90s, 15m, 2h, 1h30m (default 15m)");
    cmd.add_option("--daily", c.daily, "Poll once a day at this local time, 02:30");
    cmd.add_flag("--paused", c.paused, "Add the line paused");
    cmd.add_flag("--replace", c.replace, "Replace a line of the same name (its records stay)");
}

}  // namespace

// Registers the whole family on one shared FleetChoice. The callbacks hold it by shared_ptr,
// because parsing and running happen after this function has returned.
void AddFleetCommands(CLI::App& app, Commands& commands) {
    auto c = std::make_shared<FleetChoice>();
    CLI::App* fleet = app.add_subcommand("fleet", "The fleet's lines in the record store, and its pollers");
    fleet->require_subcommand(1, 1);
    // Options that a subcommand doesn't know are passed up to its parent. Both levels need this
    // for an option of the main program, such as --config, to be accepted after "fleet add".
    fleet->fallthrough();
    // Makes a subcommand with the store option and registers its callback, then returns it so that
    // the caller can add its own arguments. It captures by reference and so must not outlive this
    // function; the registered lambda holds a copy of run.
    const auto sub = [&](const char* name, const char* what, std::function<int(Report&)> run) {
        CLI::App* s = fleet->add_subcommand(name, what);
        s->fallthrough();
        AddStoreOption(*s, c->store);
        commands.push_back({s, [run](Report& r, Configuration&) { return run(r); }, false, false});
        return s;
    };
    CLI::App* import = sub("import", "Add the locations of a configuration file or of a location export (JSON)",
                           [c](Report& r) { return Import(r, *c); });
    import->add_option("file", c->file, "Configuration file or JSON export")->required();
    ScheduleOptions(*import, *c);
    CLI::App* add = sub("add", "Add a location of the configuration (--config) as a line",
                        [c](Report& r) { return Add(r, *c); });
    add->add_option("location", c->name, "Location name")->required();
    ScheduleOptions(*add, *c);
    sub("remove", "Remove a line (its records stay in the store)", [c](Report& r) { return Remove(r, *c); })
        ->add_option("line", c->name, "Line name")->required();
    sub("pause", "Poll a line no more until it is resumed", [c](Report& r) { return Pause(r, *c, true); })
        ->add_option("line", c->name, "Line name")->required();
    sub("resume", "Poll a paused line again", [c](Report& r) { return Pause(r, *c, false); })
        ->add_option("line", c->name, "Line name")->required();
    sub("list", "The lines: name, type, line, addresses, schedule, next due time", [c](Report& r) { return List(r, *c); });
    sub("status", "Per line: the last run's start, end, records and result, the last failure, the lease's holder",
        [c](Report& r) { return Status(r, *c); });
    CLI::App* run = sub("run", "Poll due lines as one poller of the fleet, until stopped (SIGTERM) or with --once",
                        [c](Report& r) {
                            // Borrows the schedule parser for a duration. A bad value ends here as
                            // a usage error, before the poller starts.
                            const auto s = store::EverySchedule(c->lease);
                            if (!s) return r.fail(kExitUsage, "", '\0', "bad --lease '" + c->lease + "' (10s, 1m)");
                            // Counting from time 0 makes the next due time equal to the interval
                            // itself, so "30s" comes out as 30 seconds in the store's time unit.
                            c->run.lease = store::NextDue(*s, 0);
                            c->run.store = c->store;
                            return RunFleet(r, c->run);
                        });
    // CLI11 rejects 0 or 1001 while parsing, so the callback isn't reached with such a value.
    run->add_option("--workers", c->run.workers, "Lines polled at once (default 4)")->check(CLI::Range(1, 1000));
    run->add_flag("--once", c->run.once, "Poll the lines due now, then end");
    run->add_option("--lease", c->lease, "How long a claim holds without renewal (default 30s)");
}

}  // namespace cli
