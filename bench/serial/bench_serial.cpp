// Polled-record throughput over a serial line: the library polls the simulator on its
// pseudo-terminal at 57600 bit/s 8N1 (5760 characters a second) and the record bytes that
// arrive per second are set against that limit.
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

// Polls records of recordBytes bytes for about `seconds`; returns record bytes per second.
double measure(test::LibraryCopy& lib, size_t recordBytes, double seconds) {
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
    api.Disconnect(&ctx);
    api.Done(&ctx);
    front.stop();
    if (records != count) std::fprintf(stderr, "bench_serial: %d of %d records\n", records, count);
    return double(bytes) / s;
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
    const double rate = measure(lib, recordBytes, seconds);
    const double ratio = rate / kLineLimit;
    std::printf("polled records of %zu bytes over a pseudo-terminal at 57600 bit/s 8N1\n", recordBytes);
    std::printf("  record bytes per second: %.0f\n", rate);
    std::printf("  line limit:              %.0f bytes per second\n", kLineLimit);
    std::printf("  ratio:                   %.1f%% (goal >= 80%%)\n", ratio * 100);
    return 0;
}
