// tarvex locations, terminals and list: what the configuration holds and what the terminals
// tell about themselves and their drives, asked as the window's terminal refresh asks it.
#include "commands.h"

#include "core/address.h"
#include "core/list_lines.h"
#include "core/safe_text.h"
#include "ops/decimal.h"
#include "ops/terminal_refresh.h"
#include "session.h"

#include <CLI/CLI.hpp>

#include <memory>

namespace cli {

namespace {

using nlohmann::json;

// The letters a command visits: the one given, or every address in use.
std::vector<char> Letters(const core::LocationRecord& location, char only) {
    std::vector<char> letters;
    for (char c : AddressesInUse(location))
        if (!only || c == only) letters.push_back(c);
    return letters;
}

int Locations(Report& report, Configuration& config) {
    for (int i = 0; i < core::kLocationCount; ++i) {
        const core::LocationRecord& l = core::LocationAt(*config.block, i);
        const std::string name = NameOf(l);
        if (name.empty()) continue;
        report.result(core::EscapeName(name) + "\t" + TypeName(l) + "\t" + LineText(l) + "\t" + AddressesInUse(l),
                      json{{"location", name},
                           {"type", TypeName(l)},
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
    const Session::Version v = session.version(letter);
    const std::string prefix = std::string(1, letter) + ":\\";
    if (v.status != TARVEX_OK) {
        session.terminalFailed(letter, "no answer to the version request", v.status);
        return false;
    }
    report.result(prefix + "\t" + v.text,
                  json{{"location", session.name()}, {"address", std::string(1, letter)}, {"version", v.text}});
    return true;
}

// The location a command names and the one address it may add ('\0': every address in use);
// nullptr when either is wrong (reported, a usage error).
const core::LocationRecord* ChosenLocation(Report& report, Configuration& config, const Target& t, char& only) {
    const core::LocationRecord* loc = NamedLocation(report, config, t.location);
    if (!loc) return nullptr;
    only = '\0';
    if (t.address.empty()) return loc;
    std::string reason;
    if ((only = CheckAddress(*loc, t.address, &reason))) return loc;
    report.fail(kExitUsage, t.location, '\0', reason);
    return nullptr;
}

int Terminals(Report& report, Configuration& config, const Target& t) {
    char only = '\0';
    const core::LocationRecord* loc = ChosenLocation(report, config, t, only);
    if (!loc) return kExitUsage;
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
        if (!Header(report, session, letter)) continue;
        ops::ListTerminalFiles(session.link(), letter, [&](const ops::TerminalFile& f) {
            // A name holding a newline, an ESC or a TAB is the terminal's to choose: shown escaped.
            const std::string text = std::string(1, letter) + ":\\" + core::EscapeName(f.name);
            json o{{"location", session.name()}, {"address", std::string(1, letter)}, {"name", f.name}};
            std::string line = text;
            if (f.info.exists()) {
                if (const auto size = ops::ReadDecimal(f.info.info)) o["size"] = *size;
                o["inUse"] = f.info.inUse();
                line += std::string("\t") + (f.info.inUse() ? "<USE>" : "") + "\t" + f.info.info;
            }
            report.result(line, o);
        });
    }
    return report.worst();
}

}  // namespace

const core::LocationRecord* NamedLocation(Report& report, const Configuration& config, const std::string& name) {
    const core::LocationRecord* loc = FindLocation(*config.block, name);
    if (!loc)
        report.fail(kExitUsage, name, '\0', "unknown location (not in " + config.path + "; tarvex locations lists them)");
    return loc;
}

void AddInfoCommands(CLI::App& app, Commands& commands) {
    CLI::App* locations = app.add_subcommand("locations", "List the locations: name, type, line and addresses in use");
    commands.push_back({locations, [](Report& r, Configuration& c) { return Locations(r, c); }});

    auto terminalsTarget = std::make_shared<Target>();
    CLI::App* terminals = app.add_subcommand("terminals", "Ask each terminal of a location for its version");
    terminals->add_option("location", terminalsTarget->location, "Location name")->required();
    terminals->add_option("address", terminalsTarget->address, "Only this address (A..Y, 0..6)");
    commands.push_back({terminals, [terminalsTarget](Report& r, Configuration& c) { return Terminals(r, c, *terminalsTarget); }});

    auto listTarget = std::make_shared<Target>();
    CLI::App* list = app.add_subcommand("list", "List the files of the terminals with their sizes and <USE>");
    list->add_option("location", listTarget->location, "Location name")->required();
    list->add_option("address", listTarget->address, "Only this address (A..Y, 0..6)");
    commands.push_back({list, [listTarget](Report& r, Configuration& c) { return List(r, c, *listTarget); }});
}

}  // namespace cli
