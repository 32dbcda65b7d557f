// Polled-record throughput over a serial line: the library polls the simulator on its
// pseudo-terminal at 57600 bit/s 8N1 (5760 characters a second). The simulator's front gives
// both directions their wire time: the terminal's answers leave one character time apart, the
// PC's requests arrive once their last character has. Two runs per record size:
//   as users get it   each record acknowledged and followed by the 75 ms pause the window and
//                     tarvex keep on serial lines (ops::AcknowledgePause);
//   the line alone    the same without the pause: what the protocol and the wire allow.
//   kept on disk      as users get it, each record appended to a poll file with its ledger and
//                     both synced before the next request (the drain syncs once per answer:
//                     this is its dearest case, one answer per record).
// Beside each: the floor the pacing rules set, the wire time of every byte both ways plus the
// pauses; the goal is that a run takes at most 1.25 times its floor, and that keeping the
// records on disk costs at most 5% of the records a second users get.
#include "bench_report.h"
#include "library_copy.h"
#include "ops/acknowledge.h"
#include "ops/location_lock.h"
#include "ops/poll_file.h"
#include "ops/poll_file_sink.h"
#include "tarvex/sim/pty_front.h"
#include "tarvex/sim/sim.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace tarvex;

namespace {

constexpr int kCom = 5;
constexpr double kLineLimit = 57600.0 / 10;  // bytes a second at 8N1

struct Rates {
    double seconds = 0;
    double floorSeconds = 0;  // wire time of every byte both ways, and the pauses
    size_t recordBytes = 0;
    int arrived = 0, queued = 0;
};

// Polls records of recordBytes bytes, about `seconds` of the line's time of them; with keep, into
// a poll file and its ledger, synced before every request.
Rates measure(test::LibraryCopy& lib, size_t recordBytes, double seconds, ops::Pause pause, bool keep = false) {
    sim::Line line;
    line.add('A', sim::Model::KV450);
    const int count = int(kLineLimit * seconds / double(recordBytes + 40)) + 1;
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
    const std::filesystem::path pollPath =
        std::filesystem::temp_directory_path() / ("tarvex-bench-serial-" + std::to_string(::getpid()) + ".dat");
    const std::filesystem::path ledgers = pollPath.string() + ".ledgers";
    ops::PollFile file;
    std::unique_ptr<ops::PollFileSink> sink;
    if (keep) {
        if (!file.open(pollPath.string(), false)) {
            std::fprintf(stderr, "bench_serial: %s\n", file.error().c_str());
            std::exit(1);
        }
        sink = std::make_unique<ops::PollFileSink>(file, ops::ThisProcess("bench_serial", "bench"), ledgers);
        if (!sink->begin('A')) {
            std::fprintf(stderr, "bench_serial: %s\n", sink->error().c_str());
            std::exit(1);
        }
    }
    Rates rates;
    const uint64_t toPcBefore = front.bytesToPc(), fromPcBefore = front.bytesFromPc();
    int pauses = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (;;) {
        uint8_t rec[255];
        uint8_t len = sizeof rec;
        const int r = api.POLL(&ctx, 'A', rec, &len);
        if (r != TARVEX_OK && r != TARVEX_EOT) break;
        if (sink && r == TARVEX_OK) {
            const ops::RecordKey key{'A', uint16_t(rates.arrived % 65535 + 1), 0};
            if (!sink->keep(key, rec, len) || !sink->sync()) {
                std::fprintf(stderr, "bench_serial: %s\n", sink->error().c_str());
                std::exit(1);
            }
            sink->heard('A');
        }
        api.ACK(&ctx, 'A');
        ops::AcknowledgePause(&ctx, pause);
        ++pauses;
        if (r == TARVEX_EOT) break;
        rates.recordBytes += len;
        ++rates.arrived;
    }
    if (sink) sink->end('A');
    rates.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    sink.reset();
    file.close();
    std::error_code ec;
    std::filesystem::remove(pollPath, ec);
    std::filesystem::remove_all(ledgers, ec);
    const double wireBytes = double(front.bytesToPc() - toPcBefore + front.bytesFromPc() - fromPcBefore);
    rates.floorSeconds = wireBytes / kLineLimit + (pause == ops::Pause::AsLineAsks ? pauses * 0.075 : 0.0);
    api.Disconnect(&ctx);
    api.Done(&ctx);
    front.stop();
    if (rates.arrived != count) std::fprintf(stderr, "bench_serial: %d of %d records\n", rates.arrived, count);
    rates.queued = count;
    return rates;
}

// Both runs of one record size, their lines and rows; false when records went missing.
bool report(test::LibraryCopy& lib, size_t recordBytes, double seconds) {
    bool whole = true;
    double usersGet = 0;
    for (const auto& [pause, name] : {std::pair{ops::Pause::AsLineAsks, "as users get it"},
                                      std::pair{ops::Pause::Never, "the line alone"}}) {
        const Rates r = measure(lib, recordBytes, seconds, pause);
        if (pause == ops::Pause::AsLineAsks) usersGet = r.arrived / r.seconds;
        const double share = double(r.recordBytes) / r.seconds / kLineLimit;
        const double floorShare = double(r.recordBytes) / r.floorSeconds / kLineLimit;
        const double ratio = r.seconds / r.floorSeconds;
        std::printf("%zu-byte records, %s: %d records in %.2f s, record bytes %.1f%% of the line; "
                    "the pacing floor %.2f s (%.1f%%), ratio %.2f\n",
                    recordBytes, name, r.arrived, r.seconds, share * 100, r.floorSeconds, floorShare * 100, ratio);
        bench::figure(bench::format("serial 57600 8N1, %zu-byte records, %s: record bytes against the line rate",
                                    recordBytes, name),
                      bench::format("%.1f%% (floor %.1f%%)", share * 100, floorShare * 100));
        bench::row(bench::format("serial 57600 8N1, %zu-byte records, %s: time against the pacing floor", recordBytes,
                                 name),
                   "<= 1.25", bench::format("%.2f", ratio), ratio <= 1.25);
        if (r.arrived != r.queued) {
            bench::row(bench::format("serial, %zu-byte records, %s: records that arrived", recordBytes, name),
                       bench::format("all %d", r.queued), bench::format("%d", r.arrived), false);
            whole = false;
        }
    }
    const Rates kept = measure(lib, recordBytes, seconds, ops::Pause::AsLineAsks, true);
    const double keptRate = kept.arrived / kept.seconds;
    std::printf("%zu-byte records, kept on disk (synced before each request): %.1f records/s, as users get it "
                "without: %.1f (%.1f%%)\n",
                recordBytes, keptRate, usersGet, keptRate / usersGet * 100);
    bench::row(bench::format("serial 57600 8N1, %zu-byte records: records/s kept on disk against as users get it "
                             "without (%.1f/s)",
                             recordBytes, usersGet),
               ">= 95%", bench::format("%.1f/s (%.1f%%)", keptRate, keptRate / usersGet * 100),
               keptRate >= 0.95 * usersGet);
    if (kept.arrived != kept.queued) whole = false;
    return whole;
}

}  // namespace

int main(int argc, char** argv) {
    bench::start(argc, argv, "usage: bench_serial [record bytes 1..253] [seconds]\nPolled records over the simulator's pseudo-terminal at 57600 bit/s, as the user gets them and against the floor the pacing rules set.\n");
    const size_t given = argc > 1 ? size_t(std::atoi(argv[1])) : 0;
    const double seconds = argc > 2 ? std::atof(argv[2]) : 3.0;
    if ((argc > 1 && (given < 1 || given > 253)) || seconds <= 0) {
        std::fprintf(stderr, "usage: bench_serial [record bytes 1..253] [seconds]\n");
        return 2;
    }
    test::LibraryCopy lib;
    if (!lib.ok()) {
        std::fprintf(stderr, "bench_serial: %s\n", lib.error().c_str());
        return 1;
    }
    std::printf("polled records over a pseudo-terminal at 57600 bit/s 8N1 (%.0f bytes a second)\n", kLineLimit);
    bool whole = true;
    for (size_t bytes : given ? std::vector<size_t>{given} : std::vector<size_t>{240, 28})
        whole = report(lib, bytes, seconds) && whole;
    return whole ? 0 : 1;
}
