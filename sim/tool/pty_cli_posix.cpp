/*
 * Reads the command line options for serial and modem lines and then serves the line on a
 * pseudo-terminal. takePtyOption is called for one argument at a time and gathers the choices in a
 * PtyCli, which servePty later hands to a PtyFront. Addresses given with --baud can be checked
 * only in servePty, because the terminals are not loaded while options are read. servePty blocks
 * until the caller's stop flag is set.
 */
#include "pty_cli.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace tarvex::sim {

namespace {

// "19200/8E1" gives baud 19200, parity E and 1 stop bit; a rate alone leaves the parity and stop
// bits of r as they were. r may be partly changed on failure, so callers pass a fresh LineRate and
// copy it only on success.
bool rateSpec(const std::string& text, LineRate& r) {
    // RATE or RATE/8N1 style: 19200, 19200/8E1, 9600/8N2
    const size_t slash = text.find('/');
    if (!parseBaud(text.substr(0, slash), r.baud)) return false;
    if (slash == std::string::npos) return true;
    const std::string f = text.substr(slash + 1);
    if (f.size() != 3 || f[0] != '8' || (f[1] != 'N' && f[1] != 'O' && f[1] != 'E') || (f[2] != '1' && f[2] != '2'))
        return false;
    r.parity = f[1];
    r.stopBits = f[2] - '0';
    return true;
}

}  // namespace

const char* ptyUsage() {
    return "       tarvex-sim --serial [--baud RATE[/8N1]] [--baud L=RATE[/8N1]] ... [--demo | SCENARIO]\n"
           "       tarvex-sim --modem [--ring-after SECONDS] [--busy NUMBER] [--no-answer NUMBER] ...\n"
           "--serial serves the line on a pseudo-terminal and prints \"serial: <path>\"; map that path\n"
           "to a COM number with tarvex port-map COMn PATH (it writes TarvexDll.ini: yours in\n"
           "~/.config/TarvexApp/, or the one beside the library). --modem puts a Hayes modem in front.\n";
}

int takePtyOption(int argc, char** argv, int& i, PtyCli& cli, std::string& error) {
    const std::string a = argv[i];
    // Returns null at the end of the arguments, leaving the caller to word the error, and moves i
    // only when there is a value.
    auto value = [&]() -> const char* {
        if (i + 1 >= argc) return nullptr;
        return argv[++i];
    };
    if (a == "--serial") {
        cli.serial = true;
        return 1;
    }
    if (a == "--modem") {
        // A modem line is also served on a pseudo-terminal, and main looks only at serial to
        // choose servePty.
        cli.serial = true;
        cli.options.modem = true;
        return 1;
    }
    if (a == "--baud") {
        const char* v = value();
        if (!v) return error = "--baud needs a value", -1;
        std::string s = v;
        LineRate r;
        // "B=9600/8N2" sets the rate of terminal B alone, and a later one for B replaces it. Text
        // without = in second place sets the rate of the line.
        if (s.size() > 2 && s[1] == '=') {
            if (!rateSpec(s.substr(2), r)) return error = "bad --baud " + s, -1;
            cli.options.terminalRates[s[0]] = r;
        } else {
            if (!rateSpec(s, r)) return error = "bad --baud " + s + " (300 ... 57600)", -1;
            cli.options.rate = r;
        }
        return 1;
    }
    if (a == "--ring-after") {
        const char* v = value();
        char* end = nullptr;
        const double sec = v ? std::strtod(v, &end) : -1;
        // A missing value is tested first, as end and *end mean nothing then. The upper limit of a
        // day gives 86,400,000 milliseconds, which fits an int.
        if (!v || end == v || *end || sec <= 0 || sec > 86400) return error = "bad --ring-after", -1;
        cli.options.ringAfterMs = int(sec * 1000);
        return 1;
    }
    if (a == "--busy" || a == "--no-answer") {
        const char* v = value();
        if (!v || !*v) return error = a + " needs a number", -1;
        std::string digits;
        // Separators are dropped, so "555-12 34" is kept as "5551234". Text with no digit, * or #
        // leaves nothing and is refused below.
        for (const char* p = v; *p; ++p)
            if ((*p >= '0' && *p <= '9') || *p == '*' || *p == '#') digits += *p;
        if (digits.empty()) return error = a + " needs a number", -1;
        (a == "--busy" ? cli.options.modemOptions.busyNumbers : cli.options.modemOptions.unansweredNumbers)
            .insert(digits);
        return 1;
    }
    return 0;
}

int servePty(Line& line, PtyCli& cli, bool verbose, const volatile std::sig_atomic_t& stop) {
    // Checked before the pseudo-terminal is opened, with the status main uses for a bad option.
    for (const auto& [a, r] : cli.options.terminalRates) {
        if (!line.terminal(a)) {
            std::fprintf(stderr, "tarvex-sim: --baud %c=...: no terminal at that address\n", a);
            return 2;
        }
    }
    if (verbose) {
        // The log has to be in the options before the front is built from them.
        cli.options.log = [](const std::string& s) {
            std::fprintf(stdout, "%s\n", s.c_str());
            std::fflush(stdout);
        };
    }
    PtyFront front(line, cli.options);
    std::string err;
    if (!front.start(&err)) {
        std::fprintf(stderr, "tarvex-sim: %s\n", err.c_str());
        return 1;
    }
    // The path stands on a line of its own, in the form the usage text promises.
    std::printf("serial: %s\n", front.slavePath().c_str());
    std::string list;
    for (char c : line.addresses()) {
        line.inspect(c, [&](const Terminal& t) {
            list += std::string(list.empty() ? "" : ", ") + c + "=" + t.version;
            // Rates are listed only for a direct serial line.
            if (!cli.options.modem) list += " at " + front.terminalRate(c).text();
        });
    }
    std::printf("tarvex-sim: serving %s on %s%s\n", list.c_str(), front.slavePath().c_str(),
                cli.options.modem ? " behind a Hayes modem" : "");
    std::fflush(stdout);
    while (!stop) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Reached within about 100 milliseconds of the flag being set, the length of one sleep.
    front.stop();
    return 0;
}

}  // namespace tarvex::sim
