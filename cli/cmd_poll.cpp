// tarvex poll: one location into its poll data file, or with --all-locations every location (or
// those named), each into its own file, with one summary at the end that names the failures.
// Lines are polled side by side; locations that share a line, and modem locations, one after the
// other.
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

// Choices for both forms of the command. PollOne reads location, address, all and file; PollMany
// reads locations and jobs, and refuses the first, second and fourth of those.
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

// A record whose line type is not known counts as not side by side, so PollMany puts it in the
// group that is polled one after the other.
bool PolledSideBySide(const core::LocationRecord& loc) {
    const ops::LineType* type = ops::LineTypeOf(loc);
    return type && type->sideBySide;
}

std::string DefaultFile(const core::LocationRecord& loc) {
    return ops::JoinLocalPath(core::FieldText(loc.directory), ops::kDefaultPollFileName);
}

// Prints one result for each address polled. An outcome without addresses, as when the line never
// came up, prints nothing here; PollMany names it in its summary instead.
void ReportOutcome(Report& report, const PollOutcome& o) {
    for (const auto& a : o.addresses)
        report.result(o.location + "\t" + std::string(1, a.address) + "\t" + std::to_string(a.records) + " records\t" +
                          a.endText(),
                      json{{"type", "poll"}, {"location", o.location}, {"address", std::string(1, a.address)},
                           {"records", a.records},
                           {"end", a.endText()}, {"file", o.file}});
}

// Polls a single location. The name and the address are checked before the line is touched, so a
// usage error leaves the poll file alone.
int PollOne(Report& report, Configuration& config, const PollChoice& c) {
    if (c.location.empty()) return report.fail(kExitUsage, "", '\0', "poll needs a location, or --all-locations");
    const core::LocationRecord* loc = NamedLocation(report, config, c.location);
    if (!loc) return kExitUsage;
    if (!c.address.empty() && c.all) return report.fail(kExitUsage, c.location, '\0', "give --address or --all, not both");
    PollSpec spec;
    if (!c.address.empty()) {
        std::string reason;
        // The assignment is also the test: an address that CheckAddress refuses comes back empty
        // with the reason filled in. Without --address, only stays empty and no single address is
        // picked.
        if (!(spec.only = CheckAddress(*loc, c.address, &reason))) return report.fail(kExitUsage, c.location, '\0', reason);
    }
    spec.file = c.file.empty() ? DefaultFile(*loc) : c.file;
    // Appending is the default, so --overwrite alone decides this.
    spec.append = !c.overwrite;
    const PollOutcome o = PollLocation(report, *loc, spec);
    ReportOutcome(report, o);
    // The exit code is taken from the report and not from o.exit, so whatever was reported during
    // the poll counts too.
    return report.worst();
}

int PollMany(Report& report, Configuration& config, const PollChoice& c) {
    // Polls many locations in one run. Everything that can be refused is checked before the first
    // line is opened, so a usage error does not leave some locations polled and others not.
    if (!c.location.empty() || !c.address.empty() || !c.file.empty())
        return report.fail(kExitUsage, "", '\0',
                           "--all-locations polls every address of each location into its own file: "
                           "give no location, --address or --file");
    std::vector<const core::LocationRecord*> chosen;
    if (!c.locations.empty()) {
        for (const std::string& name : c.locations) {
            const core::LocationRecord* loc = NamedLocation(report, config, name);
            if (!loc) return kExitUsage;
            // A location listed twice is polled once, at its first place in the list; a second
            // entry would otherwise clash with the first over their shared poll file.
            if (std::find(chosen.begin(), chosen.end(), loc) == chosen.end()) chosen.push_back(loc);
        }
    } else {
        for (int i = 0; i < core::kLocationCount; ++i) {
            const core::LocationRecord& l = core::LocationAt(*config.block, i);
            // An empty name marks an unused slot, which has nothing to poll.
            if (!NameOf(l).empty()) chosen.push_back(&l);
        }
    }
    if (chosen.empty()) return report.fail(kExitUsage, "", '\0', "no location to poll in " + config.path);
    // Two lines side by side into one file would wait for each other's drains: one file each.
    // Files are told apart by what they are, not by how their names are spelt.
    std::map<std::string, std::pair<std::string, std::string>> files;  // identity: file, location
    for (const auto* loc : chosen) {
        const std::string file = DefaultFile(*loc);
        // When the file is already in the map, emplace changes nothing and returns the entry of
        // the earlier location, from which the message takes the file and the name.
        const auto [it, fresh] = files.emplace(ops::FileIdentity(file), std::pair{file, NameOf(*loc)});
        if (!fresh)
            return report.fail(kExitUsage, NameOf(*loc), '\0',
                               "polls into " + it->second.first + " as " + it->second.second +
                                   " does: give them their own directories");
    }

    // Locations on one line, and every modem location (the modems of a site usually share the
    // telephone line), are polled one after the other; the rest side by side.
    std::map<std::string, int> lineGroups;
    // Holds one group number for each entry of chosen, in the same order; entries with equal
    // numbers are not polled at the same time.
    std::vector<int> groups;
    for (const auto* loc : chosen) {
        const std::string key = PolledSideBySide(*loc) ? ops::LineLockName(*loc) : std::string("modems");
        // A new key gets the map's size before the insertion as its number, and a known key keeps
        // its old one: lines X, Y, X give groups 0, 1, 0.
        groups.push_back(lineGroups.emplace(key, int(lineGroups.size())).first->second);
    }

    // Runs parallel to chosen and groups, so index i must mean the same location in all three.
    std::vector<PollSpec> specs(chosen.size());
    for (std::size_t i = 0; i < chosen.size(); ++i) {
        specs[i].file = DefaultFile(*chosen[i]);
        specs[i].append = !c.overwrite;
    }
    const std::vector<PollOutcome> outcomes = PollSideBySide(report, chosen, specs, c.jobs, groups);

    int records = 0, reached = 0;
    std::string failures;
    json failed = json::array();
    for (const auto& o : outcomes) {
        ReportOutcome(report, o);
        records += o.records();
        const bool lineFailed = o.exit == kExitLine || o.exit == kExitInUse;
        // A line that was up and then broke counts as reached and also as a failure, so the
        // numbers in the summary need not add up to the number of locations.
        if (!lineFailed || o.lineLost) ++reached;
        if (o.exit == kExitOk) continue;
        // The order of the tests matters: lineLost comes before the exit codes, since a lost line
        // may also end with kExitLine and would then be called "line not reached".
        const std::string why = o.lineLost                ? std::string("line lost")
                                : o.exit == kExitLine     ? std::string("line not reached")
                                : o.exit == kExitInUse    ? std::string("line in use")
                                : o.exit == kExitLocalFile ? std::string("poll file not written")
                                : o.exit == kExitStopped  ? std::string("stopped")
                                                          : o.summary();
        // The first failure brings the colon and later ones a semicolon, so the summary can end "2
        // with failures: A (line in use); B (line lost)", or simply "0 with failures".
        failures += (failures.empty() ? ": " : "; ") + o.location + " (" + why + ")";
        failed.push_back(json{{"location", o.location}, {"exit", o.exit}, {"reason", why}});
    }
    const std::string summary = std::to_string(chosen.size()) + " locations, " + std::to_string(reached) +
                                " reached, " + std::to_string(records) + " records, " +
                                std::to_string(failed.size()) + " with failures" + failures;
    report.history("", '\0', "IPoll of all locations: " + summary);
    report.result("polled " + summary, json{{"type", "poll-summary"}, {"locations", chosen.size()}, {"reached", reached},
                                            {"records", records}, {"failed", failed.size()}, {"failures", failed}});
    return report.worst();
}

}  // namespace

void AddPollCommand(CLI::App& app, Commands& commands) {
    // Shared with the run function below, because the options write into it during parsing, after
    // this function has returned.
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
    p->add_flag("--all-locations", c->allLocations,
                "Poll every location, each into its own file: lines side by side, locations on one line and "
                "modem locations one after the other");
    // The range check keeps zero and negative numbers away from PollSideBySide.
    p->add_option("--jobs", c->jobs, "Lines polled at once with --all-locations")->check(CLI::Range(1, 1000));
    p->add_option("--locations", c->locations, "With --all-locations: only these locations")->delimiter(',');
    commands.push_back({p, [c](Report& r, Configuration& cfg) {
                            // --locations alone is enough to choose PollMany, even without
                            // --all-locations.
                            return c->allLocations || !c->locations.empty() ? PollMany(r, cfg, *c) : PollOne(r, cfg, *c);
                        }});
}

}  // namespace cli
