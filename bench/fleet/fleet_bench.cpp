// The fleet on simulated lines: does a third more machines take a third more lines in the same
// time (300 lines over 3 pollers against 100 over 1), how many records a second go into
// PostgreSQL and into SQLite against the poll file on the same lines, and how long a dead
// poller's line waits for another. Every run's records are counted in the store afterwards; a
// shortfall ends the program with exit status 1.
//
// Everything runs on this one machine: the pollers, the simulated terminals (one thread each, in
// this program) and the PostgreSQL server. Three machines would share only the server (and its
// disk, which is the point of one store); here the three pollers also share the cores with each
// other, with the terminals and with the server, and reach the server over a local socket with no
// network's round trip. The figures say so, with the machine's load.
//   fleet_bench [--quick]
#include "bench_report.h"
#include "postgres_server.h"
#include "spawned_program.h"
#include "tcp_lines_config.h"
#include "store/store.h"
#include "tarvex/sim/sim.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <list>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const std::string kTarvex = TARVEX_BIN_DIR "/tarvex";
fs::path g_dir;
int g_runs = 0;
bool g_short = false;  // a count fell short somewhere
double g_loadAtStart = 0;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// Simulated lines, one terminal each; answers held delayMs like a line across a network.
struct Lines {
    std::list<tarvex::sim::Line> lines;
    std::vector<std::unique_ptr<tarvex::sim::Server>> servers;
    std::vector<int> ports;
    Lines(int count, int records, int delayMs) {
        for (int i = 0; i < count; ++i) {
            tarvex::sim::Line& l = lines.emplace_back();
            tarvex::sim::Terminal& t = l.add('A', tarvex::sim::Model::KV450);
            for (int n = 0; n < records; ++n) {
                char text[32];
                std::snprintf(text, sizeof text, "L%03d-%05d,IN\r\n", i, n);
                t.queueRecord(text);
            }
            if (delayMs > 0) {
                tarvex::sim::Faults f;
                f.delay = 1.0;
                f.delayMs = delayMs;
                l.setFaults(f);
            }
            servers.push_back(std::make_unique<tarvex::sim::Server>(l));
            ports.push_back(servers.back()->startTcp(0));
        }
    }
    ~Lines() {
        for (auto& s : servers) s->stop();
    }
    // Configuration files of 32 lines at most; their paths.
    std::vector<std::string> configs(const std::string& tag) const {
        std::vector<std::string> out;
        for (std::size_t first = 0; first < ports.size(); first += 32) {
            std::vector<std::pair<std::string, int>> chunk;
            for (std::size_t i = first; i < std::min(ports.size(), first + 32); ++i)
                chunk.emplace_back(tag + " " + std::to_string(i), ports[i]);
            out.push_back((g_dir / (tag + "-" + std::to_string(first) + ".cfg")).string());
            testsupport::WriteTcpLinesConfig(out.back(), chunk, (g_dir / ("local-" + tag + std::to_string(first))).string());
        }
        return out;
    }
};

pid_t Start(const std::vector<std::string>& args) {
    const std::string name = "run" + std::to_string(++g_runs);
    return testsupport::SpawnProgram(kTarvex, args, {"XDG_STATE_HOME=" + (g_dir / (name + "-state")).string()},
                                     (g_dir / (name + ".out")).string(), (g_dir / (name + ".err")).string());
}

int Run(const std::vector<std::string>& args) { return testsupport::WaitProgram(Start(args), std::chrono::minutes(10)); }

long long Count(const std::string& url) {
    std::string error;
    auto s = store::Open(url, &error);
    if (!s) return -1;
    long long n = 0;
    store::RecordQuery q;
    q.limit = 20000;
    for (;;) {
        const auto page = s->records(q);
        if (!page || page->empty()) return n;
        n += static_cast<long long>(page->size());
        q.after = page->back().seq;
    }
}

// A fresh store (a database of its own on the server, or a new SQLite file) with the lines in it.
std::string FreshStore(testsupport::PostgresServer* pg, const std::string& tag, const Lines& lines) {
    std::string url;
    if (pg) {
        const std::string db = "b" + std::to_string(++g_runs);
        testsupport::RunProgram("psql", {pg->url(), "-q", "-c", "CREATE DATABASE " + db});
        url = pg->url();
        url.replace(url.find("/postgres?"), 10, "/" + db + "?");
    } else {
        url = "sqlite:" + (g_dir / (tag + ".sqlite")).string();
    }
    Run({"store", "init", "--store", url});
    for (const std::string& cfg : lines.configs(tag)) Run({"fleet", "import", cfg, "--every", "1h", "--store", url});
    return url;
}

// Pollers each with workers, over the store's lines, to their end: the seconds taken.
double Pollers(const std::string& url, int pollers, int workers) {
    const auto t0 = Clock::now();
    std::vector<pid_t> pids;
    for (int i = 0; i < pollers; ++i)
        pids.push_back(Start({"fleet", "run", "--once", "--workers", std::to_string(workers), "--store", url}));
    for (pid_t p : pids) testsupport::WaitProgram(p, std::chrono::minutes(10));
    return Seconds(t0);
}

void Expect(const std::string& what, long long got, long long want) {
    if (got == want) return;
    std::printf("%s: %lld records of %lld\n", what.c_str(), got, want);
    g_short = true;
}

}  // namespace

int main(int argc, char** argv) {
    bench::start(argc, argv,
                 "usage: fleet_bench [--quick]\nThe fleet on simulated lines and a PostgreSQL server of its own: 300 lines "
                 "over 3 pollers against 100 over 1, records a second into PostgreSQL and SQLite against the poll file, "
                 "the takeover of a dead poller's line.\n--quick: a third of the lines and a quarter of the records.\n");
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    ::getloadavg(&g_loadAtStart, 1);
    char name[] = "/tmp/tarvex-fleet-bench-XXXXXX";
    if (!::mkdtemp(name)) return 1;
    g_dir = name;
    testsupport::PostgresServer pg;
    if (!pg.start()) {
        std::printf("PostgreSQL: %s\n", pg.error().c_str());
        return 1;
    }

    // 1. Scaling out: 100 lines over one poller, 300 over three; the lines answer after 20 ms,
    // as terminals across a network do. A run takes a few seconds, so a shared machine's load
    // moves it much: three rounds, one poller and then three in each, and the median of the
    // rounds' ratios.
    const int perLine = 50, workers = 20, few = quick ? 40 : 100, rounds = quick ? 1 : 3;
    std::vector<double> ones, threes, ratios;
    for (int round = 0; round < rounds; ++round) {
        const std::string tag = std::to_string(round);
        {
            Lines lines(few, perLine, 20);
            const std::string url = FreshStore(&pg, "one" + tag, lines);
            ones.push_back(Pollers(url, 1, workers));
            Expect("1 poller", Count(url), static_cast<long long>(few) * perLine);
        }
        {
            Lines lines(3 * few, perLine, 20);
            const std::string url = FreshStore(&pg, "three" + tag, lines);
            threes.push_back(Pollers(url, 3, workers));
            Expect("3 pollers", Count(url), 3LL * few * perLine);
        }
        ratios.push_back(threes.back() / ones.back());
        std::printf("round %d: %d lines over 1 poller: %.2f s; %d lines over 3 pollers: %.2f s; ratio %.2f (%d workers "
                    "each, %d records a line)\n",
                    round + 1, few, ones.back(), 3 * few, threes.back(), ratios.back(), workers, perLine);
    }
    const double one = bench::median(ones), three = bench::median(threes), ratio = bench::median(ratios);
    const double perPollerOne = static_cast<double>(few) * perLine / one;
    const double perPollerThree = static_cast<double>(few) * perLine / three;
    std::printf("records a second per poller (medians): %.0f alone, %.0f each of three\n", perPollerOne, perPollerThree);

    // 2. Records a second on the same lines (answering at once): PostgreSQL, SQLite, the poll file.
    const int count = 10, records = quick ? 500 : 2000;
    const long long total = static_cast<long long>(count) * records;
    double pgRate = 0, sqliteRate = 0, fileRate = 0;
    {
        Lines lines(count, records, 0);
        const std::string url = FreshStore(&pg, "pgrate", lines);
        pgRate = static_cast<double>(total) / Pollers(url, 1, count);
        Expect("into PostgreSQL", Count(url), total);
    }
    {
        Lines lines(count, records, 0);
        const std::string url = FreshStore(nullptr, "sqliterate", lines);
        sqliteRate = static_cast<double>(total) / Pollers(url, 1, count);
        Expect("into SQLite", Count(url), total);
    }
    {
        Lines lines(count, records, 0);
        const std::string cfg = lines.configs("filerate").front();
        const auto t0 = Clock::now();
        const int code = Run({"--config", cfg, "--quiet", "poll", "--all-locations", "--jobs", std::to_string(count)});
        fileRate = static_cast<double>(total) / Seconds(t0);
        long long got = 0;
        std::error_code ec;
        for (std::size_t i = 0; i < static_cast<std::size_t>(count); ++i)
            got += static_cast<long long>(fs::file_size(g_dir / "local-filerate0" / std::to_string(i) / "Poll.Dat", ec) / 15);
        if (code != 0) std::printf("tarvex poll: exit %d\n", code);
        Expect("into the poll files", got, total);
    }
    std::printf("records a second, %d lines of %d records: PostgreSQL %.0f, SQLite %.0f, poll file %.0f\n", count,
                records, pgRate, sqliteRate, fileRate);

    // 3. Takeover: a poller killed while it drains a line; another waiting to take it over.
    const double lease = 3;
    double takeover = 0;
    {
        Lines lines(1, 20000, 1);
        const std::string url = FreshStore(&pg, "takeover", lines);
        const pid_t first = Start({"fleet", "run", "--once", "--lease", "3s", "--store", url});
        while (Count(url) < 100) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const pid_t second = Start({"fleet", "run", "--once", "--lease", "3s", "--store", url});
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ::kill(first, SIGKILL);
        const auto killed = Clock::now();
        testsupport::WaitProgram(first, std::chrono::seconds(5));
        std::string error;
        auto s = store::Open(url, &error);
        for (;;) {
            const auto ls = s ? s->lines() : std::nullopt;
            if (ls && !ls->empty() && ls->front().holder.find(":" + std::to_string(second) + "/") != std::string::npos) break;
            if (Seconds(killed) > 60) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        takeover = Seconds(killed);
        testsupport::WaitProgram(second, std::chrono::minutes(5));
        Expect("after the takeover", Count(url), 20000);
    }
    std::printf("line taken over %.2f s after its poller died (lease %.0f s)\n", takeover, lease);

    double load[1] = {0};
    ::getloadavg(load, 1);
    std::printf("all on one machine of %ld cores (load average %.1f at the start, %.1f at the end): the 3 pollers "
                "share its cores with each other, with the %d simulated terminals of this program and with the "
                "PostgreSQL server, over a local socket; on 3 machines only the server would be shared\n",
                ::sysconf(_SC_NPROCESSORS_ONLN), g_loadAtStart, load[0], 3 * few);
    bench::row(bench::format("%d lines over 3 pollers / %d lines over 1 (one machine)", 3 * few, few), "<= 1.3",
               bench::format("%.2f (median of %d)", ratio, rounds), ratio <= 1.3);
    bench::figure("records/s per poller, alone / each of 3",
                  bench::format("%.0f / %.0f", perPollerOne, perPollerThree));
    bench::figure("records/s into PostgreSQL", bench::format("%.0f (%.2f x the poll file)", pgRate, pgRate / fileRate));
    bench::figure("records/s into SQLite", bench::format("%.0f (%.2f x the poll file)", sqliteRate, sqliteRate / fileRate));
    bench::figure("records/s into the poll file", bench::format("%.0f", fileRate));
    bench::row("lease takeover after a poller's death", bench::format("<= lease + 1 s (%.0f s)", lease + 1),
               bench::format("%.2f s", takeover), takeover <= lease + 1);
    bench::row("records in the store, every run", "all", g_short ? "short" : "all", !g_short);
    pg.stop();
    fs::remove_all(g_dir);
    return g_short || ratio > 1.3 || takeover > lease + 1 ? 1 : 0;
}
