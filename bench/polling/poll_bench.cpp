// poll_bench [records] : drains one terminal of that many 26-byte records three ways and prints
// records per second and the ratio to the bare link calls:
//   bare    Tarvex_POLL + Tarvex_ACK in a loop, nothing kept
//   file    ops::DrainAddress into a file as tarvex poll runs it: the poll file locked for the
//           drain, each record appended and noted in its ledger, both on disk before the request
//           that acknowledges the records of an answer
//   window  the same with the record lines shown in a 256-line record list, as "Polling..." does
// A rate means nothing when records went missing on the way: every run checks what arrived (each
// record carries its number; the file is read back), prints the shortfall, and the program
// exits 1 when any run lost, repeated or reordered a record.
#include "bench_report.h"
#include "ops/poll.h"
#include "ops/poll_file.h"
#include "ops/poll_file_sink.h"
#include "polling_dialog.h"
#include "tarvex.h"
#include "tarvex/sim/sim.h"
#include "ui/line_list.h"
#include "ui/list_routines.h"

#include <QApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr size_t kRecordBytes = 26;

void recordText(int i, char (&text)[32]) { std::snprintf(text, sizeof text, "%08d,20261220,0815,IN\r\n", i); }

void Fill(tarvex::sim::Line& line, int records) {
    line.edit('A', [&](tarvex::sim::Terminal& t) {
        t.records.clear();
        char text[32];
        for (int i = 0; i < records; ++i) {
            recordText(i, text);
            t.queueRecord(std::string_view(text, kRecordBytes));
        }
    });
}

// What arrived, record by record, against what was queued: record i must be the i-th to come.
class Arrivals {
public:
    void take(const uint8_t* bytes, size_t length) {
        char want[32];
        recordText(arrived_, want);
        if (length != kRecordBytes || std::memcmp(bytes, want, kRecordBytes) != 0) ++wrong_;
        ++arrived_;
    }
    int arrived() const { return arrived_; }
    int wrong() const { return wrong_; }

private:
    int arrived_ = 0;
    int wrong_ = 0;
};

// The records the file holds, read back.
Arrivals ReadBack(const std::string& path) {
    Arrivals a;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return a;
    uint8_t rec[kRecordBytes];
    size_t n;
    while ((n = std::fread(rec, 1, sizeof rec, f)) > 0) a.take(rec, n);
    std::fclose(f);
    return a;
}

struct Run {
    const char* name;
    double best = 1e9;
    int worstArrived = -1;  // the fewest records that arrived whole and in order, over the rounds
    int wrong = 0;
    bool faulty(int expected) const { return worstArrived != expected || wrong != 0; }
};

void Account(Run& run, double seconds, const Arrivals& a, int expected) {
    run.best = std::min(run.best, seconds);
    const int good = a.arrived() - a.wrong();
    if (run.worstArrived < 0 || good < run.worstArrived) run.worstArrived = good;
    run.wrong += a.wrong();
    if (a.arrived() != expected || a.wrong())
        std::fprintf(stderr, "%s: %d of %d records arrived, %d of them not the record due\n", run.name, a.arrived(),
                     expected, a.wrong());
}

}  // namespace

int main(int argc, char** argv) {
    bench::start(argc, argv, "usage: poll_bench [records]\nDrains one terminal of that many records: bare link calls, ops::DrainAddress into a file, and the same with the record list shown.\n");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int records = argc > 1 ? std::atoi(argv[1]) : 20000;
    if (records < 1) {
        std::fprintf(stderr, "usage: poll_bench [records, at least 1]\n");
        return 2;
    }

    tarvex::sim::Line line;
    line.add('A', tarvex::sim::Model::KV450);
    tarvex::sim::Server server(line);
    const int port = server.startTcp(0);
    TarvexContext ctx{};
    if (port < 0 || !Tarvex_Init(&ctx) ||
        !Tarvex_TcpIp(&ctx, "127.0.0.1", std::to_string(port).c_str(), "2") || !Tarvex_Connect(&ctx)) {
        std::fprintf(stderr, "no line\n");
        return 1;
    }
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("tarvex-poll-bench-" + std::to_string(::getpid()) + ".dat")).string();
    ui::LineList list;
    list.resize(400, 200);

    Run runs[3] = {{"bare POLL+ACK"}, {"drain to file, ledger"}, {"drain + list, ledger"}};
    for (int round = 0; round < 3; ++round) {
        Fill(line, records);
        Arrivals bare;
        auto t0 = Clock::now();
        for (;;) {
            uint8_t rec[256];
            uint8_t len = 255;
            const int r = Tarvex_POLL(&ctx, 'A', rec, &len);
            Tarvex_ACK(&ctx, 'A');
            if (r != TARVEX_OK) break;
            bare.take(rec, len);
        }
        Account(runs[0], std::chrono::duration<double>(Clock::now() - t0).count(), bare, records);

        Fill(line, records);
        t0 = Clock::now();
        {
            ops::PollFile file;
            file.open(path, false);
            ops::PollFileSink sink(file, ops::ThisProcess("poll_bench", "bench"));
            ops::DrainAddress(&ctx, 'A', sink, nullptr);
        }
        double s = std::chrono::duration<double>(Clock::now() - t0).count();
        Account(runs[1], s, ReadBack(path), records);

        Fill(line, records);
        Arrivals shown;
        t0 = Clock::now();
        {
            ops::PollFile file;
            file.open(path, false);
            ops::PollFileSink sink(file, ops::ThisProcess("poll_bench", "bench"));
            host::PollingDialog::PendingLines lines;
            ops::DrainAddress(&ctx, 'A', sink, [&](const uint8_t* b, size_t n) {
                shown.take(b, n);
                lines.add(host::PollingDialog::RecordLine('A', b, n));
            });
            lines.showIn(&list);
        }
        s = std::chrono::duration<double>(Clock::now() - t0).count();
        // The list and the file must both have every record.
        Account(runs[2], s, shown, records);
        Account(runs[2], s, ReadBack(path), records);
    }
    std::filesystem::remove(path);
    Tarvex_Disconnect(&ctx);
    Tarvex_Done(&ctx);
    server.stop();

    bool lost = false;
    for (const Run& r : runs) {
        std::printf("%-22s %8.0f records/s  ratio to bare %.2f  arrived %d of %d (fewest over the rounds)\n", r.name,
                    r.worstArrived / r.best, r.best / runs[0].best, r.worstArrived, records);
        lost = lost || r.faulty(records);
    }
    for (const Run& r : runs)
        bench::row(bench::format("polling, %s: records that arrived whole and in order", r.name),
                   bench::format("all %d", records), bench::format("%d (%d wrong)", r.worstArrived, r.wrong),
                   !r.faulty(records));
    bench::figure(bench::format("polling: drain + list against bare POLL+ACK (%d records)", records),
                  bench::format("%.2fx", runs[2].best / runs[0].best));
    // Before the drain synced (each record only flushed, the ledger written line by line), the
    // drain to file polled about 63,000 records a second here (bare calls 117,000), on a machine
    // whose fdatasync took 0.2 ms. Each answer's records now wait for one round of fdatasync
    // (file and ledger side by side): the rate follows the disk's sync time.
    constexpr double kBeforeSync = 63000;
    const double synced = runs[1].worstArrived / runs[1].best;
    bench::row(bench::format("polling TCP: drain to file + ledger + sync, records/s (before the sync %.0f)", kBeforeSync),
               ">= 50% of before", bench::format("%.0f (%.0f%%)", synced, synced / kBeforeSync * 100),
               synced >= 0.5 * kBeforeSync);
    if (lost) std::fprintf(stderr, "poll_bench: records were lost on the way; the rates above do not count\n");
    return lost ? 1 : 0;
}
