// tarvex poll (the program itself, in a process of its own) on simulated TCP/IP lines:
//   1. a lossy line: three terminals of 2000 records each, 20% and then 30% of the frames lost
//      in each direction (three seeds each). Every record queued must reach the poll file, once,
//      within the budget the line's own time-outs and retries give (see LossSeconds below);
//   2. the ledger's cost: 32 terminals of 940 records each on a clean line against 3 terminals,
//      timed, with the bytes the tarvex process wrote besides the poll file and its journal
//      (the ledger and the lock files), from /proc/PID/io.
//   poll_loss_bench [--quick]      --quick: one seed per loss rate
#include "bench_report.h"
#include "spawned_program.h"
#include "core/address.h"
#include "core/config_block.h"
#include "core/config_file.h"
#include "tarvex/sim/sim.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <list>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const std::string kTarvex = TARVEX_BIN_DIR "/tarvex";
// The location's answer time-out ("1": one second for a call, its repetitions included), the
// library's transmissions of one request and the tick of tarvex poll.
constexpr double kCallBudgetMs = 1000;
constexpr int kTransmissions = 6;
constexpr double kTickMs = 100;

fs::path g_dir;
int g_runs = 0;

// "A00042,IN,0815,1220\r\n": 21 bytes, as the records of the measurement.
std::string RecordText(char address, int number) {
    return bench::format("%c%05d,IN,0815,1220\r\n", address, number);
}

// One simulated line of terminals at the addresses given, served on a loopback port, and a
// configuration naming it as the location "Line".
class Line {
public:
    explicit Line(const std::string& addresses) : addresses_(addresses) {
        for (char a : addresses) line_.add(a, tarvex::sim::Model::KV450);
        server_ = std::make_unique<tarvex::sim::Server>(line_);
        port_ = server_->startTcp(0);
    }
    ~Line() { server_->stop(); }
    bool serving() const { return port_ > 0; }

    void queue(int each) {
        for (char a : addresses_)
            line_.edit(a, [&](tarvex::sim::Terminal& t) {
                t.records.clear();
                for (int i = 0; i < each; ++i) t.queueRecord(std::string_view(RecordText(a, i)));
            });
    }
    void loss(double drop, uint32_t seed) {
        tarvex::sim::Faults f;
        f.drop = drop;
        f.seed = seed;
        line_.setFaults(f);
    }
    std::size_t left() const {
        std::size_t n = 0;
        for (char a : addresses_) line_.inspect(a, [&](const tarvex::sim::Terminal& t) { n += t.records.size(); });
        return n;
    }
    tarvex::sim::LineStats stats() const { return line_.stats(); }

    // A configuration of the one location, polling into folder/Poll.Dat; its path.
    std::string config(const fs::path& folder) const {
        auto block = std::make_unique<core::ConfigBlock>();
        std::memset(static_cast<void*>(block.get()), 0, sizeof *block);
        core::LocationRecord& r = block->locations[0];
        core::InitNewRecord(r, folder.string() + "/");
        r.type = core::kTypeTcpIp;
        core::SetFieldText(r.name, "Line");
        for (auto& f : r.addressFlags) f = 0;
        for (char a : addresses_) r.addressFlags[core::AddressIndexChecked(a)] = 1;
        core::SetFieldText(r.ipAddress, "127.0.0.1");
        core::SetFieldText(r.port, std::to_string(port_));
        core::SetFieldText(r.timeout, "1");
        const std::string path = (folder / "TarvexApp.cfg").string();
        return core::WriteConfiguration(*block, path) ? path : std::string();
    }
    const std::string& addresses() const { return addresses_; }

private:
    std::string addresses_;
    tarvex::sim::Line line_;
    std::unique_ptr<tarvex::sim::Server> server_;
    int port_ = -1;
};

// What /proc/PID/io says of a process that has ended but not been waited for yet.
struct ProcessIo {
    long long wchar = 0;        // bytes handed to write calls
    long long writeBytes = 0;   // bytes sent to the disk
};

ProcessIo ReadIo(pid_t pid) {
    ProcessIo io;
    std::ifstream in("/proc/" + std::to_string(pid) + "/io");
    for (std::string key; in >> key;) {
        long long v = 0;
        in >> v;
        if (key == "wchar:") io.wchar = v;
        else if (key == "write_bytes:") io.writeBytes = v;
    }
    return io;
}

struct Run {
    int exit = -1;
    double seconds = 0;
    ProcessIo io;
    long long pollBytes = 0;
    long long otherFiles = 0;   // journal, standard output and error: what is not the ledger's
    long long ledgerNow = 0;    // the ledger files' size at the end
    std::string file;           // the poll file's text
    std::string err;
};

long long SizeOf(const fs::path& p) {
    std::error_code ec;
    const auto n = fs::file_size(p, ec);
    return ec ? 0 : static_cast<long long>(n);
}

// tarvex poll Line, in a fresh folder with a fresh state folder (journal, ledger, locks).
Run Poll(const Line& line) {
    const fs::path folder = g_dir / ("run" + std::to_string(++g_runs));
    fs::create_directories(folder);
    const fs::path state = folder / "state";
    Run r;
    const std::string cfg = line.config(folder);
    if (cfg.empty()) return r;
    const fs::path out = folder / "out.txt", err = folder / "err.txt";
    const auto t0 = Clock::now();
    const pid_t pid = testsupport::SpawnProgram(kTarvex, {"--config", cfg, "poll", "Line"},
                                                {"XDG_STATE_HOME=" + state.string()}, out.string(), err.string());
    if (pid < 0) return r;
    // Waited for without being reaped, so that its /proc entry can still be read.
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0) return r;
    r.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    r.io = ReadIo(pid);
    int status = 0;
    ::waitpid(pid, &status, 0);
    r.exit = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::ifstream in(folder / "Poll.Dat", std::ios::binary);
    r.file.assign(std::istreambuf_iterator<char>(in), {});
    r.pollBytes = static_cast<long long>(r.file.size());
    r.otherFiles = SizeOf(state / "TarvexApp" / "journal.log") + SizeOf(out) + SizeOf(err);
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(state, ec))
        if (e.path().extension() == ".ledger") r.ledgerNow += SizeOf(e.path());
    std::ifstream errIn(err);
    r.err.assign(std::istreambuf_iterator<char>(errIn), {});
    return r;
}

// The records of the poll file: how many distinct ones of those queued, and how many lines in
// all (a record written twice counts twice there).
struct Reached {
    long distinct = 0;
    long lines = 0;
};

Reached Count(const std::string& file, const std::string& addresses, int each) {
    std::set<std::string> queued;
    for (char a : addresses)
        for (int i = 0; i < each; ++i) queued.insert(RecordText(a, i));
    Reached r;
    std::set<std::string> seen;
    for (std::size_t at = 0; at < file.size();) {
        const std::size_t end = file.find('\n', at);
        const std::string line = file.substr(at, end == std::string::npos ? std::string::npos : end + 1 - at);
        ++r.lines;
        if (queued.count(line) && seen.insert(line).second) ++r.distinct;
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return r;
}

// What the loss may cost, from the line's own retry schedule. A call (one request and its
// answer) is lost with q = 1 - (1 - drop)^2. The library sends a request up to 6 times within
// the call's budget T, waiting T/1024, T/256, T/64, T/16 and T/4 after the first five sends and
// the rest of T after the sixth; a call that loses all six has timed out, and tarvex asks that
// terminal again in the next pass (one tick per terminal), where the call starts afresh. The
// long waits are rare (a few calls a run), so their count, not their mean, decides a slow run:
// the schedule is played over the clean run's calls many times (seeded), and the cost that 999
// runs in 1000 stay within is taken.
double LossSeconds(double calls, double drop, int terminals) {
    const double q = 1 - (1 - drop) * (1 - drop);
    double waits[kTransmissions];
    double spent = 0;
    for (int k = 0; k < kTransmissions - 1; ++k) {
        waits[k] = kCallBudgetMs / std::pow(4.0, kTransmissions - 1 - k);
        spent += waits[k];
    }
    waits[kTransmissions - 1] = kCallBudgetMs - spent;
    std::mt19937 random(18);
    std::bernoulli_distribution lost(q);
    constexpr int kTrials = 2000;
    std::vector<double> costs;
    for (int trial = 0; trial < kTrials; ++trial) {
        double ms = 0;
        for (long call = 0; call < static_cast<long>(calls); ++call) {
            for (int k = 0; k < kTransmissions && lost(random); ++k) {
                ms += waits[k];
                if (k == kTransmissions - 1) {
                    ms += terminals * kTickMs;
                    k = -1;  // the next pass asks again
                }
            }
        }
        costs.push_back(ms / 1000);
    }
    std::sort(costs.begin(), costs.end());
    return costs[static_cast<std::size_t>(kTrials * 999 / 1000)];
}

}  // namespace

int main(int argc, char** argv) {
    bench::start(argc, argv,
                 "usage: poll_loss_bench [--quick]\ntarvex poll on a line losing 20% and 30% of its frames (every record, "
                 "once, within the budget its time-outs give), and the ledger's cost with 32 terminals.\n--quick: one "
                 "seed per loss rate.\n");
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    char name[] = "/tmp/tarvex-poll-loss-bench-XXXXXX";
    if (!::mkdtemp(name)) return 1;
    g_dir = name;
    bool ok = true;

    // 1. The lossy line.
    constexpr int kEach = 2000;
    const std::string letters = "ABC";
    Line lossy(letters);
    if (!lossy.serving()) {
        std::printf("the simulated line does not serve\n");
        return 1;
    }
    // The clean line's time: the fastest of three runs (a disk shared with other work makes
    // single runs jump), and its requests.
    double cleanSeconds = 0, calls = 0;
    for (int i = 0; i < 3; ++i) {
        lossy.queue(kEach);
        const auto before = lossy.stats();
        const Run clean = Poll(lossy);
        const double requests = static_cast<double>(lossy.stats().framesIn - before.framesIn);
        const Reached cleanReached = Count(clean.file, letters, kEach);
        std::printf("clean line: %ld of %d records, %.2f s, %.0f requests, exit %d\n", cleanReached.distinct,
                    kEach * 3, clean.seconds, requests, clean.exit);
        if (cleanReached.distinct != kEach * 3 || cleanReached.lines != kEach * 3 || clean.exit != 0) ok = false;
        if (i == 0 || clean.seconds < cleanSeconds) cleanSeconds = clean.seconds;
        calls = std::max(calls, requests);
    }
    const std::vector<uint32_t> seeds = quick ? std::vector<uint32_t>{1} : std::vector<uint32_t>{1, 2, 3};
    for (const double drop : {0.20, 0.30}) {
        // Twice the clean run with what the retries may add: a shared machine's load stretches
        // the syncs and every timer.
        const double retries = LossSeconds(calls, drop, static_cast<int>(letters.size()));
        const double budget = 2 * (cleanSeconds + retries);
        std::printf("%.0f%% loss: budget 2 x (%.2f s clean + %.2f s the retries may add) = %.1f s\n", drop * 100,
                    cleanSeconds, retries, budget);
        long reached = 0, lines = 0, queued = 0;
        double slowest = 0;
        bool exits = true;
        for (const uint32_t seed : seeds) {
            lossy.queue(kEach);
            lossy.loss(drop, seed);
            const auto at = lossy.stats();
            const Run r = Poll(lossy);
            const Reached got = Count(r.file, letters, kEach);
            const auto dropped = lossy.stats().dropped - at.dropped;
            std::printf("%.0f%% loss, seed %u: %ld of %d records (%ld lines), %zu left on the terminals, %.2f s, "
                        "%llu frames lost, exit %d\n",
                        drop * 100, seed, got.distinct, kEach * 3, got.lines, lossy.left(), r.seconds,
                        static_cast<unsigned long long>(dropped), r.exit);
            if (r.exit != 0) std::printf("%s", r.err.c_str());
            reached += got.distinct;
            lines += got.lines;
            queued += kEach * 3;
            slowest = std::max(slowest, r.seconds);
            exits = exits && r.exit == 0;
        }
        lossy.loss(0, 1);
        const bool all = reached == queued && lines == queued && exits;
        const bool inTime = slowest <= budget;
        ok = ok && all && inTime;
        bench::row(bench::format("%.0f%% loss, 3 terminals: records reached, each once (%zu runs)", drop * 100, seeds.size()),
                   bench::format("%ld", queued), bench::format("%ld (%ld lines)", reached, lines), all);
        bench::row(bench::format("%.0f%% loss, 3 terminals x %d records: slowest run", drop * 100, kEach),
                   bench::format("<= %.1f s (2 x clean + retries, 99.9%%)", budget), bench::format("%.2f s", slowest),
                   inTime);
    }

    // 2. The ledger with 32 terminals against 3, ~940 records each. Before the ledger became a
    // log of the last answer per terminal: 112 s and 2.6 GB for 32, 5.9 s for 3.
    constexpr int kLedgerEach = 940;
    std::map<int, Run> ledgerRuns;
    std::map<int, double> requests;
    for (const int terminals : {3, 32}) {
        std::string addresses;
        for (int i = 0; i < terminals; ++i) addresses += core::AddressLetter(i);
        Line line(addresses);
        line.queue(kLedgerEach);
        const auto before = line.stats();
        const Run r = Poll(line);
        requests[terminals] = static_cast<double>(line.stats().framesIn - before.framesIn);
        const Reached got = Count(r.file, addresses, kLedgerEach);
        const long long ledgerWrites = r.io.wchar - r.pollBytes - r.otherFiles;
        std::printf("%d terminals x %d records: %ld of %d records, %.2f s, exit %d; poll file %lld bytes; the process "
                    "wrote %lld bytes (%lld to the disk), %lld of them besides the poll file and the journal; ledger "
                    "files at the end %lld bytes\n",
                    terminals, kLedgerEach, got.distinct, terminals * kLedgerEach, r.seconds, r.exit, r.pollBytes,
                    r.io.wchar, r.io.writeBytes, ledgerWrites, r.ledgerNow);
        if (got.distinct != terminals * kLedgerEach || got.lines != got.distinct || r.exit != 0) ok = false;
        ledgerRuns[terminals] = r;
    }
    const Run& few = ledgerRuns[3];
    const Run& many = ledgerRuns[32];
    const double perRecordRatio = (many.seconds / 32) / (few.seconds / 3);
    const long long manyLedger = many.io.wchar - many.pollBytes - many.otherFiles;
    const double ledgerRatio = many.pollBytes > 0 ? static_cast<double>(manyLedger) / static_cast<double>(many.pollBytes) : 0;
    bench::figure("32 terminals x 940 records: wall time (was 112 s)", bench::format("%.2f s", many.seconds));
    bench::figure("3 terminals x 940 records: wall time (was 5.9 s)", bench::format("%.2f s", few.seconds));
    bench::row("32 terminals: time per record against 3 terminals", "<= 1.5x", bench::format("%.2fx", perRecordRatio),
               perRecordRatio <= 1.5);
    bench::row("32 terminals: bytes written besides the poll file, per poll file byte (was 2.6 GB for 630 KB)",
               "<= 10", bench::format("%.2f (%lld bytes for %lld)", ledgerRatio, manyLedger, many.pollBytes),
               ledgerRatio <= 10);
    // What reaches the disk: each request that acknowledges an answer follows a sync of the poll
    // file and one of the ledger, at least a page of each (4 KB); twice that leaves room for the
    // journal and the file system's own. A ledger whose every sync wrote the whole file (a page
    // cache folio the size of the file) would show here.
    const double floorBytes = 2 * 4096.0 * requests[32];
    const double disk = static_cast<double>(many.io.writeBytes);
    const bool diskOk = disk <= 2 * floorBytes;
    bench::row("32 terminals: bytes the tarvex process sent to the disk",
               bench::format("<= 2 x 2 pages x %.0f requests = %.1f MB", requests[32], 2 * floorBytes / 1e6),
               bench::format("%.1f MB (%.0f per poll file byte)", disk / 1e6,
                             many.pollBytes > 0 ? disk / static_cast<double>(many.pollBytes) : 0),
               diskOk);
    ok = ok && perRecordRatio <= 1.5 && ledgerRatio <= 10 && diskOk;
    std::error_code ec;
    fs::remove_all(g_dir, ec);
    return ok ? 0 : 1;
}
