// Polling many lines at once with the steps of tarvex poll --all-locations: 100 simulated lines,
// each served on a loopback port of its own, polled 100 at a time. Figures:
//   - the wall time of all lines at once against the same lines polled one after another (from
//     the mean of a sample polled alone; goal: at most a tenth), and against the slowest of that
//     sample (shown: it grows with each line's work, the lines sharing this process's CPU);
//   - the memory the run takes per line, with 10 lines at once and with 100 (goal: flat, the
//     second at most 1.5 times the first).
// Every record queued must arrive in its line's file, once; a shortfall fails the run.
//   build/bench-bin/lines_poll_bench [--lines N] [--records R] [--alone K]
#include "app.h"
#include "core/address.h"
#include "bench_report.h"
#include "poll_run.h"
#include "tarvex/sim/sim.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// The process's peak resident memory so far, in KB (Linux).
long PeakKb() {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

struct Lines {
    std::vector<std::unique_ptr<tarvex::sim::Line>> lines;
    std::vector<std::unique_ptr<tarvex::sim::Server>> servers;
    std::vector<core::LocationRecord> records;
};

constexpr const char kAddresses[] = "AB";

// One transaction record, the same length for every line, address and number.
std::string RecordText(int line, char address, int number) {
    return bench::format("%04d,%c,%05d,2026-12-20 02:00:00,IN\r\n", line, address, number);
}

void Queue(tarvex::sim::Line& line, int records, int tag) {
    for (char a : std::string(kAddresses))
        line.edit(a, [&](tarvex::sim::Terminal& t) {
            for (int r = 0; r < records; ++r) t.queueRecord(std::string_view(RecordText(tag, a, r)));
        });
}

Lines Serve(int count, const fs::path& root) {
    Lines l;
    for (int i = 0; i < count; ++i) {
        l.lines.push_back(std::make_unique<tarvex::sim::Line>());
        for (char a : std::string(kAddresses)) l.lines.back()->add(a, tarvex::sim::Model::KV450);
        l.servers.push_back(std::make_unique<tarvex::sim::Server>(*l.lines.back()));
        const int port = l.servers.back()->startTcp(0);
        if (port <= 0) {
            std::fprintf(stderr, "line %d: %s\n", i, l.servers.back()->error().c_str());
            std::exit(1);
        }
        core::LocationRecord r{};
        core::InitNewRecord(r, (root / ("line" + std::to_string(i))).string() + "/");
        fs::create_directories(root / ("line" + std::to_string(i)));
        r.type = core::kTypeTcpIp;
        core::SetFieldText(r.name, "Line " + std::to_string(i));
        core::SetFieldText(r.ipAddress, "127.0.0.1");
        core::SetFieldText(r.port, std::to_string(port));
        for (auto& f : r.addressFlags) f = 0;
        for (char a : std::string(kAddresses)) r.addressFlags[core::AddressIndexChecked(a)] = 1;
        l.records.push_back(r);
    }
    return l;
}

// Polls lines [first, first+n) jobs at a time into fresh files; seconds, and the records missing.
double Poll(cli::Report& report, Lines& l, int first, int n, int jobs, int records, long* missing) {
    std::vector<const core::LocationRecord*> chosen;
    std::vector<cli::PollSpec> specs;
    for (int i = first; i < first + n; ++i) {
        Queue(*l.lines[static_cast<std::size_t>(i)], records, i);
        chosen.push_back(&l.records[static_cast<std::size_t>(i)]);
        cli::PollSpec s;
        s.file = std::string(core::FieldText(l.records[static_cast<std::size_t>(i)].directory)) + "Poll.Dat";
        s.append = false;
        specs.push_back(s);
    }
    const auto t0 = Clock::now();
    const auto outcomes = cli::PollSideBySide(report, chosen, specs, jobs);
    const double s = std::chrono::duration<double>(Clock::now() - t0).count();
    const long expected = records * static_cast<long>(std::strlen(kAddresses));
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        const long got = outcomes[i].records();
        const auto size = fs::file_size(specs[i].file);
        const std::size_t recordBytes = RecordText(0, 'A', 0).size();
        if (got != expected || size != static_cast<std::uintmax_t>(expected) * recordBytes)
            std::fprintf(stderr, "%s: %ld records, %ju bytes, exit %d\n", outcomes[i].location.c_str(), got,
                         static_cast<std::uintmax_t>(size), outcomes[i].exit);
        if (got != expected || size != static_cast<std::uintmax_t>(expected) * recordBytes)
            *missing += expected - got + (size == static_cast<std::uintmax_t>(expected) * recordBytes ? 0 : 1);
    }
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    bench::start(argc, argv, "usage: lines_poll_bench [--lines N] [--records N] [--alone N]\nMany TCP/IP lines polled side by side by tarvex poll --all-locations, against one line alone.\n");
    int lines = 100, records = 200, alone = 5;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        const int v = std::atoi(argv[i + 1]);
        if (a == "--lines") lines = v;
        else if (a == "--records") records = v;
        else if (a == "--alone") alone = v;
    }
    const fs::path root = fs::temp_directory_path() / ("tarvex-lines-bench-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    ::setenv("XDG_STATE_HOME", (root / "state").c_str(), 1);  // journal, locks and ledgers of the run

    cli::CommonOptions options;
    options.quiet = true;
    cli::Report report(options);
    Lines l = Serve(lines, root);
    long missing = 0;

    // A sample polled alone, one after the other: the slowest, and the mean for the estimate of
    // all lines one after the other.
    double slowest = 0, aloneSum = 0;
    int sampled = 0;
    for (int i = 0; i < alone && i < lines; ++i, ++sampled) {
        const double s = Poll(report, l, i, 1, 1, records, &missing);
        slowest = std::max(slowest, s);
        aloneSum += s;
    }
    const double oneAfterAnother = sampled > 0 ? aloneSum / sampled * lines : 0;

    const long base = PeakKb();
    const int few = std::min(10, lines);
    const double fewSeconds = Poll(report, l, 0, few, few, records, &missing);
    const long afterFew = PeakKb();
    const double allSeconds = Poll(report, l, 0, lines, lines, records, &missing);
    const long afterAll = PeakKb();
    for (auto& s : l.servers) s->stop();
    fs::remove_all(root);

    const double perLineFew = static_cast<double>(std::max(0L, afterFew - base)) / few;
    const double perLineAll = static_cast<double>(std::max(0L, afterAll - base)) / lines;
    std::printf("%d lines, %d terminals each, %d records per terminal\n", lines, static_cast<int>(std::strlen(kAddresses)),
                records);
    std::printf("slowest of %d lines polled alone: %.3f s\n", alone, slowest);
    std::printf("%d lines at once: %.3f s; %d lines at once: %.3f s\n", few, fewSeconds, lines, allSeconds);
    std::printf("peak memory: %ld KB before, +%ld KB with %d lines, +%ld KB with %d lines\n", base, afterFew - base, few,
                afterAll - base, lines);
    // The lines and their simulated terminals share this process's CPU time: once a line's work
    // is more than its waiting, the lines at once take longer than one alone (with 1000 records a
    // terminal, 4 to 8 times here). What side by side must give is the time of one after another
    // saved; the ratio to the slowest alone is shown beside it.
    const double ratio = allSeconds / slowest;
    const double share = oneAfterAnother > 0 ? allSeconds / oneAfterAnother : 1;
    bench::figure(bench::format("%d lines at once against the slowest line alone", lines), bench::format("%.2fx", ratio));
    bench::row(bench::format("%d lines at once against the same lines one after another (%.1f s estimated)", lines,
                             oneAfterAnother),
               "<= 0.1x", bench::format("%.3fx", share), share <= 0.1);
    const double memoryRatio = perLineFew > 0 ? perLineAll / perLineFew : 0;
    bench::row(bench::format("memory per line, %d lines at once against %d", lines, few), "<= 1.5x",
               bench::format("%.0f KB against %.0f KB (%.2fx)", perLineAll, perLineFew, memoryRatio),
               memoryRatio <= 1.5);
    bench::row("records missing or doubled in the poll files", "0", std::to_string(missing), missing == 0);
    return share <= 0.1 && memoryRatio <= 1.5 && missing == 0 ? 0 : 1;
}
