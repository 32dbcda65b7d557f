// tarvex locations, terminals and list: what the configuration holds and what the terminals
// tell about themselves and their drives, asked as the window's terminal refresh asks it; and
// tarvex last: how the last run at each location ended, as the journal keeps it.
#include "commands.h"

#include "core/address.h"
#include "core/list_lines.h"
#include "core/safe_text.h"
#include "ops/decimal.h"
#include "ops/journal.h"
#include "ops/state_folder.h"
#include "ops/terminal_refresh.h"
#include "session.h"

#include <CLI/CLI.hpp>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <memory>

namespace cli {

namespace {

using nlohmann::json;

// The letters a command visits: the one given, or every address in use.
std::vector<char> Letters(const core::LocationRecord& location, char only) {
    // Walks the addresses in use in their own order and keeps the given letter, or all of them for
    // '\0'. A letter that is not in use gives an empty list, and the callers' loops then do
    // nothing.
    std::vector<char> letters;
    for (char c : AddressesInUse(location))
        if (!only || c == only) letters.push_back(c);
    return letters;
}

int Locations(Report& report, Configuration& config) {
    for (int i = 0; i < core::kLocationCount; ++i) {
        const core::LocationRecord& l = core::LocationAt(*config.block, i);
        const std::string name = NameOf(l);
        // An unused slot has an empty name and is passed over, so the list may be shorter than
        // kLocationCount.
        if (name.empty()) continue;
        // The name is escaped for the text line, where a TAB in it would look like a column. The
        // JSON gets it unescaped, as the library does its own quoting.
        report.result(core::EscapeName(name) + "\t" + TypeName(l) + "\t" + LineText(l) + "\t" + AddressesInUse(l),
                      json{{"type", "location"},
                           {"location", name},
                           {"kind", TypeName(l)},
                           {"line", LineText(l)},
                           {"addresses", AddressesInUse(l)},
                           {"directory", std::string(core::FieldText(l.directory))}});
    }
    return kExitOk;
}

struct Target {
    std::string location;
    std::string address;
};

// The version header of one terminal; false when it did not answer (reported).
bool Header(Report& report, Session& session, char letter) {
    // The result is for the caller's loop: List skips the files of a terminal that didn't answer,
    // while Terminals ignores it and goes on. The exit code comes from the report in both.
    const Session::Version v = session.version(letter);
    const std::string prefix = std::string(1, letter) + ":\\";
    if (v.status != TARVEX_OK) {
        session.terminalFailed(letter, "no answer to the version request", v.status);
        return false;
    }
    report.result(prefix + "\t" + v.text,
                  json{{"type", "terminal"}, {"location", session.name()}, {"address", std::string(1, letter)},
                       {"version", v.text}});
    return true;
}

// The location a command names and the one address it may add ('\0': every address in use);
// nullptr when either is wrong (reported, a usage error).
const core::LocationRecord* ChosenLocation(Report& report, Configuration& config, const Target& t, char& only) {
    const core::LocationRecord* loc = NamedLocation(report, config, t.location);
    if (!loc) return nullptr;
    // Set before the early return, so a missing address means "all" whatever the caller had in the
    // variable.
    only = '\0';
    if (t.address.empty()) return loc;
    std::string reason;
    // The assignment inside the condition is intended: CheckAddress returns the letter, or '\0'
    // with a reason when the address is refused.
    if ((only = CheckAddress(*loc, t.address, &reason))) return loc;
    report.fail(kExitUsage, t.location, '\0', reason);
    return nullptr;
}

int Terminals(Report& report, Configuration& config, const Target& t) {
    char only = '\0';
    const core::LocationRecord* loc = ChosenLocation(report, config, t, only);
    if (!loc) return kExitUsage;
    // The location and address were checked above, so the line is opened only for a request that
    // makes sense.
    Session session(report, *loc);
    if (const int code = session.open()) return code;
    for (char letter : Letters(*loc, only)) Header(report, session, letter);
    return report.worst();
}

int List(Report& report, Configuration& config, const Target& t) {
    char only = '\0';
    const core::LocationRecord* loc = ChosenLocation(report, config, t, only);
    if (!loc) return kExitUsage;
    Session session(report, *loc);
    if (const int code = session.open()) return code;
    for (char letter : Letters(*loc, only)) {
        // A silent terminal is skipped without asking for its files, and the remaining addresses
        // are still visited.
        if (!Header(report, session, letter)) continue;
        // Each file is reported from within the callback, so there is no list to hold in memory.
        ops::ListTerminalFiles(session.link(), letter, [&](const ops::TerminalFile& f) {
            // A name holding a newline, an ESC or a TAB is the terminal's to choose: shown escaped.
            const std::string text = std::string(1, letter) + ":\\" + core::EscapeName(f.name);
            json o{{"type", "file"}, {"location", session.name()}, {"address", std::string(1, letter)}, {"name", f.name}};
            std::string line = text;
            // Without file information the line holds just the name, and the JSON lacks both
            // "inUse" and "size".
            if (f.info.exists()) {
                // "size" appears only when the terminal's text reads as a decimal number; the text
                // line shows that text as received.
                if (const auto size = ops::ReadDecimal(f.info.info)) o["size"] = *size;
                o["inUse"] = f.info.inUse();
                // The <USE> column stays in place when empty, so the size is the third column for
                // each file that has one.
                line += std::string("\t") + (f.info.inUse() ? "<USE>" : "") + "\t" + f.info.info;
            }
            report.result(line, o);
        });
    }
    return report.worst();
}

// One run's summary line of the journal: "<date> <time>\ttarvex\t<location>\t-\tInfo\tRun <id>
// <command>: exit <code>".
struct LastRun {
    // Declaration order matters: ReadRunLine fills these by position, as time, location, run,
    // command and then exit.
    std::string time, location, run, command;
    int exit = 0;
};

// Returns nullopt for each line that isn't a run summary, so Last can feed it the whole journal
// without sorting the lines first.
std::optional<LastRun> ReadRunLine(const std::string& line) {
    std::vector<std::string> f;
    // Splits at each TAB and keeps empty fields, so the positions stay fixed. The last field,
    // without a TAB after it, ends the loop.
    for (std::size_t at = 0;;) {
        const std::size_t tab = line.find('\t', at);
        f.push_back(line.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
        if (tab == std::string::npos) break;
        at = tab + 1;
    }
    if (f.size() < 6 || f[1] != "tarvex" || f[5].rfind("Run ", 0) != 0) return std::nullopt;
    const std::string& text = f[5];
    // The id starts after "Run " at index 4. The exit mark is searched from the right, so a
    // command that itself contains ": exit " is still cut at the last one.
    const std::size_t idEnd = text.find(' ', 4), colon = text.rfind(": exit ");
    // "Run 7f: exit 3" has no command: the colon at 6 comes before the space at 7, and the line is
    // refused. Without this test the length below would wrap around.
    if (idEnd == std::string::npos || colon == std::string::npos || colon < idEnd) return std::nullopt;
    // For "Run 7f get: exit 3" the space is at 6 and the colon at 10, giving the id "7f", the
    // command "get" and, from index 17, the exit code 3.
    LastRun r{f[0], f[2], text.substr(4, idEnd - 4), text.substr(idEnd + 1, colon - idEnd - 1), 0};
    try {
        // stoi throws on text that is no number and on one too large for an int; either makes the
        // line count as no summary.
        r.exit = std::stoi(text.substr(colon + 7));
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return r;
}

int Last(Report& report, const std::string& only) {
    const std::filesystem::path state = ops::StateFolder();
    if (state.empty()) return report.fail(kExitLocalFile, "", '\0', "no state folder: no journal to read");
    // The journal rotates by size: the oldest file first, so that the newest line wins.
    std::map<std::string, LastRun> last;
    // The map sorts by name and keeps the newest run. This list remembers the order in which the
    // locations first appear in the journal, and the output follows it.
    std::vector<std::string> order;
    std::vector<std::string> files;
    // Counts down to 1, so the unsigned n can reach 0 and end the loop without wrapping. With
    // three kept files the order is journal.3.log, journal.2.log, journal.1.log, then journal.log.
    for (std::size_t n = ops::kJournalKeptFiles; n >= 1; --n) files.push_back("journal." + std::to_string(n) + ".log");
    files.push_back("journal.log");
    for (const std::string& name : files) {
        // A rotated file that doesn't exist yet leaves the stream failed, so getline stops at once
        // and the next file is tried.
        std::ifstream in(state / name, std::ios::binary);
        for (std::string line; std::getline(in, line);) {
            const auto run = ReadRunLine(line);
            if (!run || run->location.empty() || (!only.empty() && run->location != only)) continue;
            // Must come before the assignment below, which creates the entry and would make every
            // location look already seen.
            if (!last.count(run->location)) order.push_back(run->location);
            last[run->location] = *run;
        }
    }
    const std::string journal = (state / "journal.log").string();
    // Asking for one location without a run is a usage error, while an empty journal without a
    // name is a normal answer with exit code OK.
    if (last.empty() && !only.empty()) return report.fail(kExitUsage, only, '\0', "no run of it in the journal " + journal);
    if (last.empty()) report.result("no run in the journal " + journal, json{{"type", "last"}, {"runs", 0}});
    for (const std::string& name : order) {
        const LastRun& r = last[name];
        report.result(core::EscapeName(r.location) + "\t" + r.time + "\t" + r.command + "\texit " +
                          std::to_string(r.exit) + "\t" + r.run,
                      json{{"type", "last"}, {"location", r.location}, {"time", r.time}, {"command", r.command},
                           {"exit", r.exit}, {"run", r.run}});
    }
    return kExitOk;
}

}  // namespace

// Reports the failure itself, so callers just return kExitUsage on nullptr. The file commands use
// it too, which is why it stands outside the unnamed namespace.
const core::LocationRecord* NamedLocation(Report& report, const Configuration& config, const std::string& name) {
    const core::LocationRecord* loc = FindLocation(*config.block, name);
    if (!loc)
        report.fail(kExitUsage, name, '\0', "unknown location (not in " + config.path + "; tarvex locations lists them)");
    return loc;
}

void AddInfoCommands(CLI::App& app, Commands& commands) {
    CLI::App* locations = app.add_subcommand("locations", "List the locations: name, type, line and addresses in use");
    commands.push_back({locations, [](Report& r, Configuration& c) { return Locations(r, c); }});

    // Parsing fills the target after this function has returned, so the options and the callback
    // share it through the shared_ptr.
    auto terminalsTarget = std::make_shared<Target>();
    CLI::App* terminals = app.add_subcommand("terminals", "Ask each terminal of a location for its version");
    terminals->add_option("location", terminalsTarget->location, "Location name")->required();
    // Not required: left empty, it makes ChosenLocation select every address in use.
    terminals->add_option("address", terminalsTarget->address, "Only this address (A..Y, 0..6)");
    commands.push_back({terminals, [terminalsTarget](Report& r, Configuration& c) { return Terminals(r, c, *terminalsTarget); }});

    auto listTarget = std::make_shared<Target>();
    CLI::App* list = app.add_subcommand("list", "List the files of the terminals with their sizes and <USE>");
    list->add_option("location", listTarget->location, "Location name")->required();
    list->add_option("address", listTarget->address, "Only this address (A..Y, 0..6)");
    commands.push_back({list, [listTarget](Report& r, Configuration& c) { return List(r, c, *listTarget); }});

    auto lastOf = std::make_shared<std::string>();
    CLI::App* last = app.add_subcommand(
        "last", "How the last run at each location ended: its time, command, exit code and run id (from the journal)");
    // "tarvex status" thus runs this command; "tarvex fleet status" is a separate one below fleet.
    last->alias("status");
    last->add_option("location", *lastOf, "Only this location");
    Command lastCommand{last, [lastOf](Report& r, Configuration&) { return Last(r, *lastOf); }};
    // This command reads the journal and ignores the configuration, so it must also work where
    // none can be loaded.
    lastCommand.needsConfiguration = false;
    commands.push_back(lastCommand);
}

}  // namespace cli
