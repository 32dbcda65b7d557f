// tarvex-sim: serves a simulated line of terminals on 127.0.0.1.
#include "pty_cli.h"
#include "tarvex/sim/sim.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

using namespace tarvex::sim;

namespace {

// The handler does no more than set this flag, which is of a type a signal handler may write. The
// serving loops poll it and do the actual shutdown outside the handler.
volatile std::sig_atomic_t gStop = 0;
void onSignal(int) { gStop = 1; }

void usage(FILE* to) {
    std::fprintf(to,
                 "usage: tarvex-sim [--version] [--port N] [--demo | SCENARIO] [--verbose]\n"
                 "                  [--seed N] [--drop SHARE] [--corrupt SHARE] [--delay SHARE[:MS]]\n"
                 "                  [--garbage SHARE] [--cut-after FRAMES] [--silent LETTER]\n"
                 "Serves one line of simulated terminals on 127.0.0.1 (port 3001 by default).\n"
                 "SHARE is a fraction or a percentage: 0.05 or 5%%. See simulator.md (installed in\n"
                 "/usr/share/doc/tarvex/, docs/ in the source tree) and man tarvex-sim.\n");
    std::fputs(ptyUsage(), to);
}

// Reads a fraction or a percentage into v: "0.05" and "5%" both give 0.05, while a bare "5" is
// refused as larger than 1. v is written even when the result is false, so callers must check the
// result first.
bool share(const char* s, double& v) {
    char* end = nullptr;
    v = std::strtod(s, &end);
    if (end == s) return false;
    if (*end == '%') {
        v /= 100;
        ++end;
    }
    // Text left over after the number or its percent sign makes the value bad, as in "5%x".
    return *end == 0 && v >= 0 && v <= 1;
}

// Reads a whole decimal number within lo and hi, both included. strtoll clamps a number too large
// for it to the largest long long, which then fails the check against hi for the limits used here.
bool count(const char* s, long long lo, long long hi, long long& v) {
    char* end = nullptr;
    v = std::strtoll(s, &end, 10);
    return end != s && *end == 0 && v >= lo && v <= hi;
}

}  // namespace

int main(int argc, char** argv) {
    long long port = 3001;
    bool demo = false, verbose = false;
    std::string scenario;
    std::string silent;
    PtyCli pty;
    Faults faults;
    bool faultsGiven = false;

    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Steps i onto the option's value so that the loop does not read it again as an option. It
        // never returns null: a missing value ends the program with status 2, the status of the
        // other command line errors.
        auto value = [&](const char* what) -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "tarvex-sim: %s needs a value\n", what);
                std::exit(2);
            }
            return argv[++i];
        };
        long long v = 0;
        std::string ptyError;
        // The pseudo-terminal options get the first look at each argument. A positive result means
        // i already stands on the last argument used, zero lets the chain below go on, and a
        // negative one carries a message in ptyError.
        if (const int taken = takePtyOption(argc, argv, i, pty, ptyError)) {
            if (taken < 0) return std::fprintf(stderr, "tarvex-sim: %s\n", ptyError.c_str()), 2;
        } else if (a == "--help" || a == "-h") {
            usage(stdout);
            return 0;
        } else if (a == "--version") {
            std::printf("tarvex-sim %s\n", TARVEX_VERSION);
            return 0;
        } else if (a == "--port") {
            if (!count(value("--port"), 0, 65535, port)) return std::fprintf(stderr, "tarvex-sim: bad port\n"), 2;
        } else if (a == "--demo") {
            demo = true;
        } else if (a == "--verbose" || a == "-v") {
            verbose = true;
        } else if (a == "--seed") {
            if (!count(value("--seed"), 0, 0xFFFFFFFFll, v)) return std::fprintf(stderr, "tarvex-sim: bad seed\n"), 2;
            faults.seed = uint32_t(v);
            faultsGiven = true;
        } else if (a == "--drop" || a == "--corrupt" || a == "--garbage") {
            double d = 0;
            if (!share(value(a.c_str()), d)) return std::fprintf(stderr, "tarvex-sim: bad share for %s\n", a.c_str()), 2;
            (a == "--drop" ? faults.drop : a == "--corrupt" ? faults.corrupt : faults.garbage) = d;
            faultsGiven = true;
        } else if (a == "--delay") {
            std::string s = value("--delay");
            const size_t colon = s.find(':');
            double d = 0;
            // "5%:200" splits into the share 0.05 and 200 milliseconds. Without a colon, substr
            // takes the whole text and the second check is skipped.
            if (!share(s.substr(0, colon).c_str(), d) ||
                (colon != std::string::npos && !count(s.substr(colon + 1).c_str(), 0, 60000, v)))
                return std::fprintf(stderr, "tarvex-sim: bad --delay (SHARE[:MS])\n"), 2;
            faults.delay = d;
            // Without :MS, delayMs keeps the default it has in Faults.
            if (colon != std::string::npos) faults.delayMs = int(v);
            faultsGiven = true;
        } else if (a == "--cut-after") {
            if (!count(value("--cut-after"), 0, 1ll << 40, v)) return std::fprintf(stderr, "tarvex-sim: bad count\n"), 2;
            faults.cutAfter = uint64_t(v);
            faultsGiven = true;
        } else if (a == "--silent") {
            // Letters add up, so "--silent AB" and "--silent A --silent B" do the same. They are
            // applied once the line has its terminals.
            silent += value("--silent");
        } else if (!a.empty() && a[0] == '-') {
            // Reached only after the known options have been ruled out. A scenario file whose name
            // begins with a dash needs a path in front, such as ./-name.
            std::fprintf(stderr, "tarvex-sim: unknown option %s\n", a.c_str());
            usage(stderr);
            return 2;
        } else if (scenario.empty()) {
            scenario = a;
        } else {
            usage(stderr);
            return 2;
        }
    }
    // The two sides are equal when both --demo and a scenario were given or when neither was;
    // exactly one is wanted.
    if (demo == !scenario.empty()) {
        std::fprintf(stderr, "tarvex-sim: give --demo or a scenario file\n");
        usage(stderr);
        return 2;
    }

    Line line;
    if (demo) {
        Scenario::demo(line);
    } else {
        std::string err;
        if (!Scenario::load(scenario, line, &err)) {
            std::fprintf(stderr, "tarvex-sim: %s\n", err.c_str());
            return 1;
        }
    }
    if (faultsGiven) {
        // Options add to what the scenario set.
        Faults f = line.faults();
        // A zero counts as not given, here and below: "--drop 0" leaves the scenario's own share
        // in place.
        if (faults.drop) f.drop = faults.drop;
        if (faults.corrupt) f.corrupt = faults.corrupt;
        if (faults.garbage) f.garbage = faults.garbage;
        // The share and its length go over as a pair, so --delay without :MS also replaces the
        // scenario's length by the default.
        if (faults.delay) {
            f.delay = faults.delay;
            f.delayMs = faults.delayMs;
        }
        if (faults.cutAfter) f.cutAfter = faults.cutAfter;
        f.seed = faults.seed;
        line.setFaults(f);
    }
    for (char c : silent) {
        // This has to follow the loading of the line, since edit finds a terminal only once it is
        // there.
        if (!line.edit(c, [](Terminal& t) { t.silent = true; })) {
            std::fprintf(stderr, "tarvex-sim: --silent %c: no terminal at that address\n", c);
            return 2;
        }
    }
    if (verbose) {
        line.setLog([](const std::string& s) {
            std::fprintf(stdout, "%s\n", s.c_str());
            std::fflush(stdout);
        });
    }

    // Set before either way of serving starts, so that both end through gStop.
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    // A pseudo-terminal takes the place of the TCP server, and --port then has no effect.
    if (pty.serial) return servePty(line, pty, verbose, gStop);

    // The server works on line, which is declared earlier and so is destroyed after it.
    Server server(line);
    if (server.startTcp(uint16_t(port)) < 0) {
        std::fprintf(stderr, "tarvex-sim: %s\n", server.error().c_str());
        return 1;
    }
    std::string list;
    // Builds a list such as "A=version, B=version", with the separator before each entry but the
    // first.
    for (char c : line.addresses()) {
        line.inspect(c, [&](const Terminal& t) {
            list += std::string(list.empty() ? "" : ", ") + c + "=" + t.version;
        });
    }
    std::printf("tarvex-sim: serving %s on 127.0.0.1:%d\n", list.c_str(), server.port());
    // Output to a pipe or a file is buffered in blocks; without the flush a program waiting for
    // this line would not see it while the server runs.
    std::fflush(stdout);

    while (!gStop) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    server.stop();
    return 0;
}
