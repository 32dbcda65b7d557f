// Prints what the connection's line work costs, measured against the simulator:
//   - one presence probe (bell, then address echo) of a terminal that answers, and of one that
//     does not hear the PC, at several rates of a pseudo-terminal line;
//   - the whole rate search for a terminal at 19200 bit/s (57600, 38400, then 19200 answers);
//   - one call to a terminal that hears the PC and answers nothing, at 57600, 9600 and 1200 bit/s;
//   - the whole rate search when nothing answers at any rate (the worst case of the dialog);
//   - one keep-alive version request over TCP/IP, answered and unanswered.
#include "bench_report.h"
#include "ops/auto_rate.h"
#include "ops/parameter_packet.h"
#include "ops/probe.h"
#include "ports_file.h"
#include "tarvex.h"
#include "tarvex/sim/pty_front.h"
#include "tarvex/sim/sim.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point from) {
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

constexpr core::CommParams kLocation = {'7', '1', '8', 'N', 'M', 'A', '0', '4', 'C', 0};

int ProbeRates() {
    tarvex::sim::Line line;
    line.add('A', tarvex::sim::Model::KV450);  // at 9600 bit/s
    tarvex::sim::PtyFront front(line, {});
    std::string error;
    if (!front.start(&error)) {
        std::fprintf(stderr, "pseudo-terminal: %s\n", error.c_str());
        return 1;
    }
    PortsFileEntry port(front.slavePath());
    TarvexContext ctx{};
    Tarvex_Init(&ctx);
    if (!port.number() || !Tarvex_SetupEx(&ctx, port.number(), '7', '1', 'N') || !Tarvex_Connect(&ctx)) {
        std::fprintf(stderr, "cannot open the pseudo-terminal line\n");
        return 1;
    }
    std::printf("presence probe on a direct line (pseudo-terminal), ms:\n");
    for (char code : {'A', '8', '7', '5'}) {
        Tarvex_SetupEx(&ctx, port.number(), code, '1', 'N');
        const auto t0 = Clock::now();
        const bool found = ops::ProbeTerminal(&ctx, 'A');
        std::printf("  %5d bit/s  terminal at 9600: %-9s %8.1f\n", tarvex::sim::baudOfCode(uint8_t(code)),
                    found ? "answers" : "not heard", Ms(t0));
    }

    // The search as the dialog runs it, without its 250 ms pacing and its 2 s display.
    front.setTerminalRate('A', tarvex::sim::LineRate{19200, 1, 'N'});
    const auto t0 = Clock::now();
    int trials = 0;
    bool switched = false;
    for (char code = ops::kFirstTrialCode; ops::IsTrialCode(code) && !switched;
         code = ops::NextTrialCode(code)) {
        ++trials;
        Tarvex_SetupEx(&ctx, port.number(), code, '1', 'N');
        if (!ops::ProbeTerminal(&ctx, 'A')) continue;
        uint8_t packet[ops::kLongPacket];
        const int n = ops::BuildParameterPacket(&ctx, 'A', kLocation, packet);
        if (Tarvex_ESC_C(&ctx, 'A', packet, uint8_t(n)) == TARVEX_YES) {
            Tarvex_ACK(&ctx, 'A');
            switched = true;
        }
    }
    std::printf("rate search, terminal at 19200 bit/s: %s after %d trials, %.0f ms of line work "
                "(+ %d x 250 ms ticks in the dialog)\n",
                switched ? "switched" : "NOT switched", trials, Ms(t0), trials);
    Tarvex_Disconnect(&ctx);
    Tarvex_Done(&ctx);
    front.stop();
    return switched ? 0 : 1;
}

// A line whose one terminal answers nothing, on a pseudo-terminal mapped to a COM port.
struct SilentLine {
    tarvex::sim::Line line;
    tarvex::sim::PtyFront front{line, {}};
    std::unique_ptr<PortsFileEntry> port;
    TarvexContext ctx{};
    bool ok = false;

    SilentLine() {
        line.add('A', tarvex::sim::Model::KV450).silent = true;
        std::string error;
        if (!front.start(&error)) {
            std::fprintf(stderr, "pseudo-terminal: %s\n", error.c_str());
            return;
        }
        port = std::make_unique<PortsFileEntry>(front.slavePath());
        Tarvex_Init(&ctx);
        ok = port->number() && Tarvex_SetupEx(&ctx, port->number(), '7', '1', 'N') && Tarvex_Connect(&ctx);
        if (!ok) std::fprintf(stderr, "cannot open the pseudo-terminal line\n");
    }
    ~SilentLine() {
        Tarvex_Disconnect(&ctx);
        Tarvex_Done(&ctx);
        front.stop();
    }
    // Moves both ends to the rate of a baud code.
    void rate(char code) {
        front.setTerminalRate('A', tarvex::sim::LineRate{tarvex::sim::baudOfCode(uint8_t(code)), 1, 'N'});
        Tarvex_SetupEx(&ctx, port->number(), code, '1', 'N');
    }
};

int SilentCalls() {
    SilentLine l;
    if (!l.ok) return 1;
    std::printf("one call (bell) to a terminal that answers nothing, ms:\n");
    for (char code : {'A', '7', '4'}) {
        l.rate(code);
        const auto t0 = Clock::now();
        const int s = Tarvex_BELL(&l.ctx, 'A');
        std::printf("  %5d bit/s  status %d %10.1f\n", tarvex::sim::baudOfCode(uint8_t(code)), s, Ms(t0));
    }
    return 0;
}

int EmptySearch() {
    SilentLine l;
    if (!l.ok) return 1;
    std::printf("rate search when nothing answers (bell + address echo per rate), ms:\n");
    double total = 0;
    for (char code = ops::kFirstTrialCode; ops::IsTrialCode(code); code = ops::NextTrialCode(code)) {
        l.rate(code);
        const auto t0 = Clock::now();
        const bool found = ops::ProbeTerminal(&l.ctx, 'A');
        const double ms = Ms(t0);
        total += ms;
        std::printf("  %5d bit/s  %-9s %10.1f\n", tarvex::sim::baudOfCode(uint8_t(code)),
                    found ? "answers" : "nothing", ms);
    }
    std::printf("  whole search: %.0f ms (+ 9 x 250 ms ticks in the dialog)\n", total);
    return 0;
}

int KeepAlive() {
    tarvex::sim::Line line;
    line.add('A', tarvex::sim::Model::KV410);
    line.add('B', tarvex::sim::Model::KV410).silent = true;
    tarvex::sim::Server server(line);
    const int port = server.startTcp(0);
    TarvexContext ctx{};
    Tarvex_Init(&ctx);
    if (port <= 0 || !Tarvex_TcpIp(&ctx, "127.0.0.1", std::to_string(port).c_str(), "1") ||
        !Tarvex_Connect(&ctx)) {
        std::fprintf(stderr, "cannot reach the simulator over TCP/IP\n");
        return 1;
    }
    std::printf("keep-alive version request over TCP/IP (timeout \"1\"), ms:\n");
    for (char letter : {'A', 'B'}) {
        const int rounds = letter == 'A' ? 200 : 2;
        const auto t0 = Clock::now();
        for (int i = 0; i < rounds; ++i) {
            char buf[TARVEX_TEXT_ROOM];
            uint8_t len = TARVEX_TEXT_ROOM - 1;
            Tarvex_GetVersion(&ctx, letter, buf, &len);
        }
        std::printf("  %s %8.2f per request\n", letter == 'A' ? "answering terminal:" : "silent terminal:  ",
                    Ms(t0) / rounds);
    }
    Tarvex_Disconnect(&ctx);
    Tarvex_Done(&ctx);
    server.stop();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    bench::start(argc, argv, "usage: connect_bench [--quick]\nWhat the connection costs on the line: the presence probe per rate, the rate search and the keep-alive.\n--quick leaves out the search that finds nothing (minutes on the slow rates).\n");
    // "--quick" leaves out the search that finds nothing: minutes on the slow rates.
    const bool quick = argc > 1 && std::string(argv[1]) == "--quick";
    return ProbeRates() | SilentCalls() | (quick ? 0 : EmptySearch()) | KeepAlive();
}
