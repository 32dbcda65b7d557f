// tarvex clock, run and reset: one request per terminal, as the window's commands send them,
// each recorded in the History.
#include "commands.h"

#include "core/address.h"
#include "ops/terminal_commands.h"
#include "session.h"

#include <CLI/CLI.hpp>

#include <ctime>
#include <memory>

namespace cli {

namespace {

using nlohmann::json;

// Shared by the three commands, each with an instance of its own; fields a command has no option
// for keep their defaults.
struct Choice {
    std::string location;
    std::string address;
    bool all = false;
    std::string time;     // clock
    std::string program;  // run
};

// The letters chosen by --address A or --all (all when allByDefault and neither is given), each
// in use at the location. An empty list after a usage failure was reported.
std::vector<char> Chosen(Report& report, const core::LocationRecord& loc, const Choice& c, bool allByDefault) {
    if (!c.address.empty() && c.all) {
        report.fail(kExitUsage, c.location, '\0', "give an address or --all, not both");
        return {};
    }
    if (c.address.empty() && !c.all && !allByDefault) {
        report.fail(kExitUsage, c.location, '\0', "give an address or --all");
        return {};
    }
    char letter = '\0';
    if (!c.address.empty()) {
        std::string reason;
        // The assignment is intended: CheckAddress gives '\0' for an address it refuses, with the
        // reason filled in for the message.
        if (!(letter = CheckAddress(loc, c.address, &reason))) {
            report.fail(kExitUsage, c.location, '\0', reason);
            return {};
        }
    }
    // The last argument says whether one address was named. Without one, letter is still '\0' and
    // the location's address flags decide the list.
    return ops::ChosenAddresses(loc.addressFlags, letter, letter != '\0');
}

// "YYYYMMDDhhmmss" as a clock setting, each part in its range; or the PC's local time now.
std::optional<ops::ClockSetting> ClockOf(const std::string& text, std::string* reason) {
    ops::ClockSetting s;
    if (text.empty()) {
        const std::time_t now = std::time(nullptr);
        // std::localtime returns a pointer to storage that later calls may overwrite, so the parts
        // are copied out at once.
        const std::tm* t = std::localtime(&now);
        if (!t) {
            *reason = "the PC's clock cannot be read";
            return std::nullopt;
        }
        // tm_year counts from 1900 and tm_mon from 0: December 2026 arrives as 126 and 11 and
        // becomes 2026 and 12.
        s.year = t->tm_year + 1900, s.month = t->tm_mon + 1, s.day = t->tm_mday;
        // tm_sec can be 60 in a leap second, which the range check for typed times would refuse,
        // so it is held at 59.
        s.hour = t->tm_hour, s.minute = t->tm_min, s.second = std::min(t->tm_sec, 59);
        return s;
    }
    bool digits = text.size() == 14;
    for (char ch : text) digits = digits && ch >= '0' && ch <= '9';
    // Called only once digits is true: std::stoi would throw on letters, and substr on a position
    // past the end.
    const auto part = [&](std::size_t at, std::size_t n) { return std::stoi(text.substr(at, n)); };
    if (digits) {
        s.year = part(0, 4), s.month = part(4, 2), s.day = part(6, 2);
        s.hour = part(8, 2), s.minute = part(10, 2), s.second = part(12, 2);
    }
    // The order matters: !digits comes first because the parts are unread in that case, and the
    // month is checked before DaysInMonth gets it. "20260229073000" gives day 29 in a month of 28
    // and is refused. Hours, minutes and seconds need no lower bound, as digits alone cannot make
    // a negative number.
    if (!digits || s.year < ops::kFirstClockYear || s.year > ops::kLastClockYear || s.month < 1 || s.month > 12 ||
        s.day < 1 || s.day > ops::DaysInMonth(s.year, s.month) || s.hour > 23 || s.minute > 59 || s.second > 59) {
        *reason = "bad time '" + text + "' (YYYYMMDDhhmmss, years 1900 to 2099)";
        return std::nullopt;
    }
    return s;
}

// The outcome of one request to one terminal: the result line, or the failure.
void Answered(Report& report, Session& session, char letter, const std::string& what, int status) {
    // Only TARVEX_ACK counts as done. A failure is handed to the session and nothing is returned,
    // so the loops in Clock and Reset go on to the next terminal and the exit code comes from
    // report.worst().
    if (status != TARVEX_ACK) {
        session.terminalFailed(letter, what + ":", status);
        return;
    }
    report.result(std::string(1, letter) + ": " + what,
                  json{{"location", session.name()}, {"address", std::string(1, letter)}, {"done", what}});
}

// The location, time and addresses are all checked before the session opens, so a usage error
// never touches the line.
int Clock(Report& report, Configuration& config, const Choice& c) {
    const core::LocationRecord* loc = NamedLocation(report, config, c.location);
    if (!loc) return kExitUsage;
    std::string reason;
    const auto setting = ClockOf(c.time, &reason);
    if (!setting) return report.fail(kExitUsage, c.location, '\0', reason);
    const std::vector<char> letters = Chosen(report, *loc, c, true);
    // An empty list has two causes. If Chosen reported a failure, worst() already holds its code;
    // if it is still 0, the location simply has no address in use and that is reported here.
    if (letters.empty()) return report.worst() ? report.worst() : report.fail(kExitUsage, c.location, '\0', "no address in use");
    Session session(report, *loc);
    if (const int code = session.open()) return code;
    // Made once before the loop, so every terminal is sent the same time, however long the earlier
    // ones take to answer.
    const std::string text = ops::ClockTextOf(*setting);
    for (char a : letters) {
        const int status = ops::SetTerminalClock(session.link(), a, text);
        // Recorded before the status is judged, so a refused or unanswered request is in the
        // History as well.
        report.exchange(session.name(), a, "Set date and time... of " + std::string(1, a), std::nullopt, status);
        Answered(report, session, a, "clock set to " + text, status);
    }
    return report.worst();
}

int Run(Report& report, Configuration& config, const Choice& c) {
    const core::LocationRecord* loc = NamedLocation(report, config, c.location);
    if (!loc) return kExitUsage;
    std::string reason;
    const char a = CheckAddress(*loc, c.address, &reason);
    if (!a) return report.fail(kExitUsage, c.location, '\0', reason);
    // Refuses control characters and path separators, so the name stays a plain file name behind
    // the address. The cast keeps bytes from 0x80 up from counting as negative, and so as control
    // characters, where char is signed.
    for (char ch : c.program)
        if (static_cast<unsigned char>(ch) < 0x20 || ch == '\\' || ch == '/')
            return report.fail(kExitUsage, c.location, a, "bad program name '" + c.program + "'");
    Session session(report, *loc);
    if (const int code = session.open()) return code;
    // No message is added here: the return relies on refusesFiles having reported the refusal, so
    // that worst() is not 0.
    if (session.refusesFiles(a)) return report.worst();
    const int status = ops::RunProgram(session.link(), a, c.program);
    report.exchange(session.name(), a, "Run " + std::string(1, a) + ":\\" + c.program, std::nullopt, status);
    Answered(report, session, a, "ran " + ops::RunNameOf(c.program), status);
    return report.worst();
}

int Reset(Report& report, Configuration& config, const Choice& c) {
    const core::LocationRecord* loc = NamedLocation(report, config, c.location);
    if (!loc) return kExitUsage;
    // Unlike Clock, this passes false: a reset of every terminal has to be asked for with --all.
    const std::vector<char> letters = Chosen(report, *loc, c, false);
    if (letters.empty()) return report.worst() ? report.worst() : report.fail(kExitUsage, c.location, '\0', "no address in use");
    Session session(report, *loc);
    if (const int code = session.open()) return code;
    for (char a : letters) {
        const int status = ops::ResetTerminal(session.link(), a);
        report.exchange(session.name(), a, "Reset " + std::string(1, a), std::nullopt, status);
        Answered(report, session, a, "reset", status);
    }
    return report.worst();
}

}  // namespace

void AddTerminalCommands(CLI::App& app, Commands& commands) {
    auto clock = std::make_shared<Choice>();
    CLI::App* k = app.add_subcommand("clock", "Set the terminals' clock (default: the PC's local time, every terminal)");
    k->add_option("location", clock->location, "Location name")->required();
    k->add_option("--address", clock->address, "Only this address");
    k->add_flag("--all", clock->all, "Every address in use (the default)");
    k->add_option("--time", clock->time, "YYYYMMDDhhmmss");
    // The members left out keep their defaults, so the command needs a configuration and will not
    // create one.
    commands.push_back({k, [clock](Report& r, Configuration& c) { return Clock(r, c, *clock); }});

    auto run = std::make_shared<Choice>();
    CLI::App* u = app.add_subcommand("run", "Run a program on a terminal");
    u->add_option("location", run->location, "Location name")->required();
    u->add_option("address", run->address, "Address (A..Y, 0..6)")->required();
    u->add_option("name", run->program, "Program, as listed (TEST.EXE) or Terminal")->required();
    commands.push_back({u, [run](Report& r, Configuration& c) { return Run(r, c, *run); }});

    auto reset = std::make_shared<Choice>();
    CLI::App* s = app.add_subcommand("reset", "Reset a terminal, or every terminal with --all");
    s->add_option("location", reset->location, "Location name")->required();
    // Not required by the parser, since --all may stand in for it; Chosen refuses both together
    // and neither.
    s->add_option("address", reset->address, "Address (A..Y, 0..6)");
    s->add_flag("--all", reset->all, "Every address in use");
    commands.push_back({s, [reset](Report& r, Configuration& c) { return Reset(r, c, *reset); }});
}

}  // namespace cli
