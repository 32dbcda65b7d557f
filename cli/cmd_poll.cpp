// tarvex poll: one location into its poll data file, or with --all-locations many locations side
// by side (each on a line of its own: TCP/IP, or direct serial lines on different ports), each into
// its own file, with one summary at the end.
#include "commands.h"

#include "ops/line_type.h"
#include "ops/local_files.h"
#include "ops/location_lock.h"
#include "ops/poll_file.h"
#include "poll_run.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <map>
#include <memory>

namespace cli {

namespace {

using nlohmann::json;

struct PollChoice {
    std::string location;
    std::string address;
    bool all = false;
    std::string file;
    bool append = false;
    bool overwrite = false;
    bool allLocations = false;
    int jobs = 8;
    std::vector<std::string> locations;
};

bool PolledSideBySide(const core::LocationRecord& loc) {
    const ops::LineType* type = ops::LineTypeOf(loc);
    return type && type->sideBySide;
}

std::string DefaultFile(const core::LocationRecord& loc) {
    return ops::JoinLocalPath(core::FieldText(loc.directory), ops::kDefaultPollFileName);
}

void ReportOutcome(Report& report, const PollOutcome& o) {
    for (const auto& a : o.addresses)
        report.result(o.location + "\t" + std::string(1, a.address) + "\t" + std::to_string(a.records) + " records\t" +
                          a.endText(),
                      json{{"location", o.location}, {"address", std::string(1, a.address)}, {"records", a.records},
                           {"end", a.endText()}, {"file", o.file}});
}

int PollOne(Report& report, Configuration& config, const PollChoice& c) {
    if (c.location.empty()) return report.fail(kExitUsage, "", '\0', "poll needs a location, or --all-locations");
    const core::LocationRecord* loc = NamedLocation(report, config, c.location);
    if (!loc) return kExitUsage;
    if (!c.address.empty() && c.all) return report.fail(kExitUsage, c.location, '\0', "give --address or --all, not both");
    PollSpec spec;
    if (!c.address.empty()) {
        std::string reason;
        if (!(spec.only = CheckAddress(*loc, c.address, &reason))) return report.fail(kExitUsage, c.location, '\0', reason);
    }
    spec.file = c.file.empty() ? DefaultFile(*loc) : c.file;
    spec.append = !c.overwrite;
    const PollOutcome o = PollLocation(report, *loc, spec);
    ReportOutcome(report, o);
    return report.worst();
}

int PollMany(Report& report, Configuration& config, const PollChoice& c) {
    if (!c.location.empty() || !c.address.empty() || !c.file.empty())
        return report.fail(kExitUsage, "", '\0',
                           "--all-locations polls every address of each location into its own file: "
                           "give no location, --address or --file");
    std::vector<const core::LocationRecord*> chosen;
    if (!c.locations.empty()) {
        for (const std::string& name : c.locations) {
            const core::LocationRecord* loc = NamedLocation(report, config, name);
            if (!loc) return kExitUsage;
            if (!PolledSideBySide(*loc))
                return report.fail(kExitUsage, name, '\0', "a modem location: its line is polled on its own");
            if (std::find(chosen.begin(), chosen.end(), loc) == chosen.end()) chosen.push_back(loc);
        }
    } else {
        for (int i = 0; i < core::kLocationCount; ++i) {
            const core::LocationRecord& l = core::LocationAt(*config.block, i);
            if (!NameOf(l).empty() && PolledSideBySide(l)) chosen.push_back(&l);
        }
    }
    if (chosen.empty()) return report.fail(kExitUsage, "", '\0', "no location to poll side by side in " + config.path);
    // Two lines writing one file would interleave their records.
    std::map<std::string, std::string> files;
    for (const auto* loc : chosen) {
        const auto [it, fresh] = files.emplace(DefaultFile(*loc), NameOf(*loc));
        if (!fresh)
            return report.fail(kExitUsage, NameOf(*loc), '\0',
                               "polls into " + it->first + " as " + it->second + " does: give them their own directories");
    }

    // Two locations on one line would wait for each other's lock.
    std::map<std::string, std::string> lines;
    for (const auto* loc : chosen) {
        const auto [it, fresh] = lines.emplace(ops::LineLockName(*loc), NameOf(*loc));
        if (!fresh)
            return report.fail(kExitUsage, NameOf(*loc), '\0',
                               "is on the line of " + it->second + ": poll them one after the other");
    }

    std::vector<PollSpec> specs(chosen.size());
    for (std::size_t i = 0; i < chosen.size(); ++i) {
        specs[i].file = DefaultFile(*chosen[i]);
        specs[i].append = !c.overwrite;
    }
    const std::vector<PollOutcome> outcomes = PollSideBySide(report, chosen, specs, c.jobs);

    int records = 0, failed = 0;
    for (const auto& o : outcomes) {
        ReportOutcome(report, o);
        records += o.records();
        if (o.exit != kExitOk) ++failed;
    }
    const std::string summary = std::to_string(chosen.size()) + " locations, " + std::to_string(records) +
                                " records, " + std::to_string(failed) + " with failures";
    report.history("", '\0', "IPoll of all locations: " + summary);
    report.result("polled " + summary, json{{"locations", chosen.size()}, {"records", records}, {"failed", failed}});
    return report.worst();
}

}  // namespace

void AddPollCommand(CLI::App& app, Commands& commands) {
    auto c = std::make_shared<PollChoice>();
    CLI::App* p = app.add_subcommand(
        "poll", "Collect the transaction records into the poll data file; ends once every terminal has answered "
                "\"no more records\" or stayed silent");
    p->add_option("location", c->location, "Location name");
    p->add_option("--address", c->address, "Only this address");
    p->add_flag("--all", c->all, "Every address in use (the default)");
    p->add_option("--file", c->file, "Poll data file (default: Poll.Dat in the location's local directory)");
    CLI::Option* append = p->add_flag("--append", c->append, "Add to an existing file (the default)");
    CLI::Option* overwrite = p->add_flag("--overwrite", c->overwrite, "Empty the file first");
    append->excludes(overwrite);
    p->add_flag("--all-locations", c->allLocations, "Poll every TCP/IP and direct serial location side by side, each into its own file");
    p->add_option("--jobs", c->jobs, "Lines polled at once with --all-locations")->check(CLI::Range(1, 1000));
    p->add_option("--locations", c->locations, "With --all-locations: only these locations")->delimiter(',');
    commands.push_back({p, [c](Report& r, Configuration& cfg) {
                            return c->allLocations || !c->locations.empty() ? PollMany(r, cfg, *c) : PollOne(r, cfg, *c);
                        }});
}

}  // namespace cli
