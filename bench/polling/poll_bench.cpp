// poll_bench [--before PROGRAM] [records] : drains one terminal of that many 26-byte records and
// prints records per second:
//   bare      Tarvex_POLL + Tarvex_ACK in a loop, nothing kept
//   synced    ops::DrainAddress into a poll file as tarvex poll runs it: the file locked for the
//             drain, each record appended and noted in its ledger, both on disk before the
//             request that acknowledges the records of an answer (file and ledger in the
//             temporary folder, which is on a disk)
//   memory    the same drain with file and ledger on a memory file system (/dev/shm), where a
//             sync costs nothing: against "synced", what the disk costs
//   window    the synced drain with the record lines shown in a 256-line record list, as
//             "Polling..." does
// The synced drain's time is split per answer into the syncs and the rest (the line, the
// terminal, the writes), so its rate can be read against the disk it ran on.
// --before PROGRAM: poll_bench built from the sources before the drain synced (scripts/bench
// builds it); it runs in every round beside these, on the same machine, and its "drain to file"
// rate is the figure the synced drain is held to. Without it the figure is the one recorded
// below, measured elsewhere.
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

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
// The last sources before the drain synced: what "--before" was built from.
constexpr const char* kBeforeCommit = "commit 249129c";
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
    // Of the round that gave the best time, when the sink was timed: its answers and the time
    // spent in their syncs.
    int answers = 0;
    double syncSeconds = 0;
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


// The sink as the drain sees it, with the time its syncs take.
class TimedSink : public ops::RecordSink {
public:
    explicit TimedSink(ops::RecordSink& sink) : sink_(sink) {}
    bool begin(char letter) override { return sink_.begin(letter); }
    bool holds(const ops::RecordKey& key, const std::uint8_t* bytes, std::size_t length) override {
        return sink_.holds(key, bytes, length);
    }
    bool keep(const ops::RecordKey& key, const std::uint8_t* bytes, std::size_t length) override {
        return sink_.keep(key, bytes, length);
    }
    bool sync() override {
        const auto t0 = Clock::now();
        const bool ok = sink_.sync();
        seconds += std::chrono::duration<double>(Clock::now() - t0).count();
        ++syncs;
        return ok;
    }
    void heard(char letter) override { sink_.heard(letter); }
    void end(char letter) override { sink_.end(letter); }
    std::string error() const override { return sink_.error(); }
    std::string takeWarning() override { return sink_.takeWarning(); }

    double seconds = 0;
    int syncs = 0;  // one per answer that brought records, and one at the end

private:
    ops::RecordSink& sink_;
};

// One drain of the terminal into a poll file and its ledger, both in folder (emptied first).
struct Drained {
    double seconds = 0;
    double syncSeconds = 0;
    int answers = 0;
};

Drained DrainInto(TarvexContext* ctx, const std::filesystem::path& folder, const ops::RecordSeen& onRecord) {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    std::filesystem::create_directories(folder, ec);
    const auto t0 = Clock::now();
    ops::PollFile file;
    file.open((folder / "Poll.Dat").string(), false);
    ops::PollFileSink fileSink(file, ops::ThisProcess("poll_bench", "bench"), folder);
    TimedSink sink(fileSink);
    ops::DrainAddress(ctx, 'A', sink, onRecord);
    return {std::chrono::duration<double>(Clock::now() - t0).count(), sink.seconds, sink.syncs};
}

void Take(Run& run, const Drained& d) {
    if (d.seconds > run.best) return;
    run.answers = d.answers;
    run.syncSeconds = d.syncSeconds;
}

// The "drain to file" rate a poll_bench of the sources before the sync prints; 0 when it did
// not run, failed, or printed none.
double RateBefore(const std::string& program, int records) {
    const std::string command = "'" + program + "' " + std::to_string(records) + " 2>&1";
    std::FILE* out = ::popen(command.c_str(), "r");
    if (!out) return 0;
    double rate = 0;
    char line[512];
    while (std::fgets(line, sizeof line, out))
        if (std::strncmp(line, "drain to file", 13) == 0) {
            const char* at = std::strstr(line, "ledger");
            if (!at || std::sscanf(at + 6, "%lf records/s", &rate) != 1) rate = 0;
        }
    return ::pclose(out) == 0 ? rate : 0;
}

}  // namespace

int main(int argc, char** argv) {
    bench::start(argc, argv,
                 "usage: poll_bench [--before PROGRAM] [records]\n"
                 "Drains one terminal of that many records: bare link calls, ops::DrainAddress into a synced file, the\n"
                 "same in memory, and the synced one with the record list shown. PROGRAM: poll_bench built before the\n"
                 "sync, run beside it in every round.\n");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int records = 20000;
    std::string before;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--before") == 0 && i + 1 < argc) before = argv[++i];
        else records = std::atoi(argv[i]);
    }
    if (records < 1) {
        std::fprintf(stderr, "usage: poll_bench [--before PROGRAM] [records, at least 1]\n");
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
    namespace fs = std::filesystem;
    const std::string own = "tarvex-poll-bench-" + std::to_string(::getpid());
    const fs::path onDisk = fs::temp_directory_path() / own;
    std::error_code ec;
    const fs::path inMemory = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") / own : fs::path();
    ui::LineList list;
    list.resize(400, 200);

    Run bareRun{"bare POLL+ACK"}, synced{"drain to file, synced"}, memory{"the same in memory"},
        shownRun{"drain + list, synced"};
    std::vector<Run*> runs{&bareRun, &synced, &memory, &shownRun};
    double rateBefore = 0;
    bool beforeFailed = false;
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
        Account(bareRun, std::chrono::duration<double>(Clock::now() - t0).count(), bare, records);

        Fill(line, records);
        Drained d = DrainInto(&ctx, onDisk, nullptr);
        Take(synced, d);
        Account(synced, d.seconds, ReadBack((onDisk / "Poll.Dat").string()), records);

        if (!inMemory.empty()) {
            Fill(line, records);
            d = DrainInto(&ctx, inMemory, nullptr);
            Take(memory, d);
            Account(memory, d.seconds, ReadBack((inMemory / "Poll.Dat").string()), records);
        }

        Fill(line, records);
        Arrivals shown;
        host::PollingDialog::PendingLines lines;
        d = DrainInto(&ctx, onDisk, [&](const uint8_t* b, size_t n) {
            shown.take(b, n);
            lines.add(host::PollingDialog::RecordLine('A', b, n));
        });
        lines.showIn(&list);
        // The list and the file must both have every record.
        Account(shownRun, d.seconds, shown, records);
        Account(shownRun, d.seconds, ReadBack((onDisk / "Poll.Dat").string()), records);

        if (!before.empty()) {
            const double rate = RateBefore(before, records);
            if (rate <= 0) beforeFailed = true;
            rateBefore = std::max(rateBefore, rate);
        }
    }
    fs::remove_all(onDisk, ec);
    if (!inMemory.empty()) fs::remove_all(inMemory, ec);
    Tarvex_Disconnect(&ctx);
    Tarvex_Done(&ctx);
    server.stop();
    if (inMemory.empty()) runs.erase(runs.begin() + 2);

    bool lost = false;
    for (const Run* r : runs) {
        std::printf("%-22s %8.0f records/s  ratio to bare %.2f  arrived %d of %d (fewest over the rounds)", r->name,
                    r->worstArrived / r->best, r->best / bareRun.best, r->worstArrived, records);
        if (r->answers > 0)
            std::printf("; per answer (%d answers) %.0f us: syncs %.0f us, the rest %.0f us", r->answers,
                        r->best / r->answers * 1e6, r->syncSeconds / r->answers * 1e6,
                        (r->best - r->syncSeconds) / r->answers * 1e6);
        std::printf("\n");
        lost = lost || r->faulty(records);
    }
    for (const Run* r : runs)
        bench::row(bench::format("polling, %s: records that arrived whole and in order", r->name),
                   bench::format("all %d", records), bench::format("%d (%d wrong)", r->worstArrived, r->wrong),
                   !r->faulty(records));
    bench::figure(bench::format("polling: drain + list against bare POLL+ACK (%d records)", records),
                  bench::format("%.2fx", shownRun.best / bareRun.best));
    const double syncedRate = synced.worstArrived / synced.best;
    const double perAnswer = synced.answers > 0 ? 1e6 / synced.answers : 0;
    bench::figure("polling TCP, synced drain per answer: the syncs (file and ledger) + the rest",
                  bench::format("%.0f us + %.0f us", synced.syncSeconds * perAnswer,
                                (synced.best - synced.syncSeconds) * perAnswer));
    if (!inMemory.empty())
        bench::figure("polling TCP: synced drain against the same in memory (what the disk costs)",
                      bench::format("%.0f against %.0f records/s (%.0f%%)", syncedRate,
                                    memory.worstArrived / memory.best, memory.best / synced.best * 100));
    // Without the sources before the sync at hand: the figure their poll_bench printed
    // ("drain to file, ledger", each run the best of 3 rounds of 20,000 records; the median of
    // 5 runs: 75,506 72,111 72,732 72,458 72,595) on the machine the sync was measured on.
    constexpr double kRecordedBefore = 72600;
    constexpr const char* kRecordedWhere = "poll_bench of that commit, median of 5 runs, build machine, 2026-12-21";
    if (!before.empty() && (beforeFailed || rateBefore <= 0)) {
        std::fprintf(stderr, "poll_bench: %s did not give its drain rate\n", before.c_str());
        bench::row("polling TCP: drain to file + ledger + sync against before the sync, run beside it",
                   ">= 50% of before", "the build before the sync did not run", false);
    } else if (!before.empty()) {
        bench::row(bench::format("polling TCP: drain to file + ledger + sync against before the sync (%s, run "
                                 "beside it: %.0f records/s, %.0f us per answer)",
                                 kBeforeCommit, rateBefore, perAnswer * records / rateBefore),
                   ">= 50% of before", bench::format("%.0f (%.0f%%)", syncedRate, syncedRate / rateBefore * 100),
                   syncedRate >= 0.5 * rateBefore);
    } else {
        bench::row(bench::format("polling TCP: drain to file + ledger + sync against before the sync (%s: "
                                 "%.0f records/s, measured elsewhere: %s)",
                                 kBeforeCommit, kRecordedBefore, kRecordedWhere),
                   ">= 50% of before", bench::format("%.0f (%.0f%%)", syncedRate, syncedRate / kRecordedBefore * 100),
                   syncedRate >= 0.5 * kRecordedBefore);
    }
    if (lost) std::fprintf(stderr, "poll_bench: records were lost on the way; the rates above do not count\n");
    return lost ? 1 : 0;
}
