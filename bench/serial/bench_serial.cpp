// Polled-record throughput over a serial line: the library polls the simulator on its
// pseudo-terminal at 57600 bit/s 8N1 (5760 characters a second). The pseudo-terminal carries
// the terminal's answers at that rate, one character time each, and the PC's requests without
// a wire time; so the figure with a goal is the terminal's direction alone: its answer bytes (whole
// frames) per second against the line rate. Beside it: the record bytes among them, and both
// directions together, the PC's requests counted as the bytes they are.
#include "bench_report.h"
#include "library_copy.h"
#include "tarvex/sim/pty_front.h"
#include "tarvex/sim/sim.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace tarvex;

namespace {

constexpr int kCom = 5;
constexpr double kLineLimit = 57600.0 / 10;  // bytes a second at 8N1

struct Rates {
    double records = 0;   // record bytes a second
    double answers = 0;   // terminal to PC, wire bytes a second
    double requests = 0;  // PC to terminal, wire bytes a second
    int arrived = 0, queued = 0;
};

// Polls records of recordBytes bytes for about `seconds`.
Rates measure(test::LibraryCopy& lib, size_t recordBytes, double seconds) {
    sim::Line line;
    line.add('A', sim::Model::KV450);
    const int count = int(kLineLimit * seconds / double(recordBytes)) + 1;
    line.edit('A', [&](sim::Terminal& t) {
        for (int i = 0; i < count; ++i) t.queueRecord(sim::Bytes(recordBytes, uint8_t('0' + i % 10)));
    });
    sim::PtyOptions options;
    options.rate = {57600, 1, 'N'};
    sim::PtyFront front(line, options);
    std::string err;
    if (!front.start(&err)) {
        std::fprintf(stderr, "bench_serial: %s\n", err.c_str());
        std::exit(1);
    }
    lib.writePorts({{kCom, front.slavePath()}});
    const auto& api = lib.api();
    TarvexContext ctx;
    std::memset(&ctx, 0, sizeof ctx);
    api.Init(&ctx);
    if (!api.SetupEx(&ctx, kCom, 'A', '1', 'N') || !api.Connect(&ctx)) {
        std::fprintf(stderr, "bench_serial: cannot open the line\n");
        std::exit(1);
    }
    size_t bytes = 0;
    int records = 0;
    const sim::LineStats before = line.stats();
    const uint64_t answeredBefore = front.bytesToPc();
    const auto t0 = std::chrono::steady_clock::now();
    for (;;) {
        uint8_t rec[255];
        uint8_t len = sizeof rec;
        const int r = api.POLL(&ctx, 'A', rec, &len);
        if (r != TARVEX_OK) break;
        api.ACK(&ctx, 'A');
        bytes += len;
        ++records;
    }
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    Rates rates;
    rates.answers = double(front.bytesToPc() - answeredBefore) / s;
    rates.requests = double(line.stats().bytesIn - before.bytesIn) / s;
    api.Disconnect(&ctx);
    api.Done(&ctx);
    front.stop();
    if (records != count) std::fprintf(stderr, "bench_serial: %d of %d records\n", records, count);
    rates.records = double(bytes) / s;
    rates.arrived = records;
    rates.queued = count;
    return rates;
}

}  // namespace

int main(int argc, char** argv) {
    const size_t recordBytes = argc > 1 ? size_t(std::atoi(argv[1])) : 240;
    const double seconds = argc > 2 ? std::atof(argv[2]) : 3.0;
    if (recordBytes < 1 || recordBytes > 253 || seconds <= 0) {
        std::fprintf(stderr, "usage: bench_serial [record bytes 1..253] [seconds]\n");
        return 2;
    }
    test::LibraryCopy lib;
    if (!lib.ok()) {
        std::fprintf(stderr, "bench_serial: %s\n", lib.error().c_str());
        return 1;
    }
    const Rates r = measure(lib, recordBytes, seconds);
    const double answers = r.answers / kLineLimit;
    std::printf("polled records of %zu bytes over a pseudo-terminal at 57600 bit/s 8N1 (%.0f bytes a second)\n",
                recordBytes, kLineLimit);
    std::printf("  terminal's answers:      %5.0f bytes a second  %5.1f%% of the line (goal >= 80%%)\n", r.answers,
                answers * 100);
    std::printf("  record bytes among them: %5.0f bytes a second  %5.1f%% of the line\n", r.records,
                r.records / kLineLimit * 100);
    std::printf("  PC's requests:           %5.0f bytes a second  (both ways %.1f%% of the line)\n", r.requests,
                (r.answers + r.requests) / kLineLimit * 100);
    bench::row(bench::format("serial 57600 8N1, %zu-byte records: terminal's answers against the line rate", recordBytes),
               ">= 80%", bench::format("%.1f%%", answers * 100), answers >= 0.8);
    bench::figure(bench::format("serial 57600 8N1, %zu-byte records: record bytes against the line rate", recordBytes),
                  bench::format("%.1f%%", r.records / kLineLimit * 100));
    bench::figure(bench::format("serial 57600 8N1, %zu-byte records: both directions (requests take no wire time here)", recordBytes),
                  bench::format("%.1f%%", (r.answers + r.requests) / kLineLimit * 100));
    bench::row(bench::format("serial, %zu-byte records: records that arrived", recordBytes),
               bench::format("all %d", r.queued), bench::format("%d", r.arrived), r.arrived == r.queued);
    return r.arrived == r.queued ? 0 : 1;
}
