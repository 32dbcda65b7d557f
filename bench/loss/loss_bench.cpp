// Copy time on a lossy line, as a ratio to the clean line. 256 KB go down to a terminal and
// come back up, over TCP loopback against the in-process simulator, with 0%, 5% and 20% of the
// frames lost in each direction (seeded, so a run can be repeated):
//   steps: the block steps the progress windows drive (unpaced here: the line's share only),
//          each failed step tried again as the host does; the longest run of failed steps
//          says whether the HN700 tool (which gives up after two in a row) would have finished;
//   bulk:  the library's background transfer (Tarvex_DnLoadEx / Tarvex_UpLoadEx).
// Every copy must arrive bit-exact; the ratios show what the loss costs. The line's answer
// time-out is the location's text "1" (a call that loses all its repetitions costs that).
//   loss_bench            three seeds per rate, the median
//   loss_bench --quick    one seed per rate
#include "bench_report.h"
#include "ops/transfer.h"
#include "tarvex.h"
#include "tarvex/sim/sim.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using tarvex::sim::Bytes;

constexpr int32_t kSize = 256 * 1024;
constexpr int kHn700GivesUpAfter = 2;  // failed steps in a row
constexpr int kSanityLimit = 50;       // a line this deaf is gone: the benchmark stops
constexpr char kLetter = 'B';

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

Bytes Sample() {
    Bytes b(kSize);
    uint32_t x = 11;
    for (auto& c : b) c = uint8_t((x = x * 1103515245u + 12345u) >> 24);
    return b;
}

class Line {
public:
    bool open() {
        line_.add(kLetter, tarvex::sim::Model::HN700).capacityKb = 4096;
        server_ = std::make_unique<tarvex::sim::Server>(line_);
        const int port = server_->startTcp(0);
        return port > 0 && Tarvex_Init(&ctx_) && Tarvex_TcpIp(&ctx_, "127.0.0.1", std::to_string(port).c_str(), "1") &&
               Tarvex_Connect(&ctx_);
    }
    ~Line() {
        Tarvex_Disconnect(&ctx_);
        Tarvex_Done(&ctx_);
        if (server_) server_->stop();
    }
    void loss(double drop, uint32_t seed) {
        tarvex::sim::Faults f;
        f.drop = drop;
        f.seed = seed;
        line_.setFaults(f);
        line_.edit(kLetter, [](tarvex::sim::Terminal& t) { t.files.clear(); });
    }
    Bytes stored(const std::string& name) {
        Bytes out;
        line_.inspect(kLetter, [&](const tarvex::sim::Terminal& t) {
            auto it = t.files.find(name);
            if (it != t.files.end()) out = it->second.data;
        });
        return out;
    }
    TarvexContext* ctx() { return &ctx_; }

private:
    tarvex::sim::Line line_;
    std::unique_ptr<tarvex::sim::Server> server_;
    TarvexContext ctx_{};
};

// A call that opens the terminal file, made again when the line lost it.
template <class Open>
bool Opened(Open open) {
    for (int i = 0; i < 3; ++i)
        if (open() == TARVEX_ACK) return true;
    return false;
}

// The longest run of failed steps in the last copy through the steps.
int g_longestRun = 0;

// Down and up through the block steps; the seconds, or -1 when the copy failed.
double CopyBySteps(Line& line, const Bytes& data) {
    g_longestRun = 0;
    const auto t0 = Clock::now();
    std::FILE* in = std::tmpfile();
    std::fwrite(data.data(), 1, data.size(), in);
    std::rewind(in);
    if (!Opened([&] { return ops::OpenTerminalFileForWriting(line.ctx(), kLetter, "BIG.BIN"); })) return -1;
    ops::DownloadTransfer down(line.ctx(), kLetter, in, kSize);
    while (down.step() != ops::DownloadTransfer::Step::Closed) {
        g_longestRun = std::max(g_longestRun, down.failures());
        if (down.failures() >= kSanityLimit) return -1;
    }
    std::fclose(in);

    if (!Opened([&] { return ops::OpenTerminalFileForReading(line.ctx(), kLetter, "BIG.BIN"); })) return -1;
    std::FILE* out = std::tmpfile();
    ops::UploadTransfer up(line.ctx(), kLetter, out, kSize);
    ops::UploadTransfer::Step step;
    while ((step = up.step()) != ops::UploadTransfer::Step::Finished) {
        g_longestRun = std::max(g_longestRun, up.failures());
        if (step == ops::UploadTransfer::Step::WriteFailed || up.failures() >= kSanityLimit) return -1;
    }
    const double seconds = Seconds(Clock::now() - t0);
    Bytes back(kSize + 1);
    std::rewind(out);
    back.resize(std::fread(back.data(), 1, back.size(), out));
    std::fclose(out);
    return back == data && line.stored("BIG.BIN") == data ? seconds : -1;
}

// Waits for the background transfer and finishes it; true when it moved the whole file.
bool Finished(TarvexContext* ctx, bool reading) {
    int32_t count = 0;
    int32_t* sent = reading ? nullptr : &count;
    int32_t* received = reading ? &count : nullptr;
    while ((Tarvex_StLoad(ctx, 0, sent, received) & 0xFFFF) < 2)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const int r = Tarvex_StLoad(ctx, 1, sent, received);
    Tarvex_Delay(ctx, 0);
    return r == TARVEX_EOT && count == kSize;
}

// Down and up through the background transfer; the seconds, or -1 when the copy failed.
double CopyByBulk(Line& line, const Bytes& data) {
    const auto t0 = Clock::now();
    Bytes out = data;
    TarvexBulk down{out.data(), kSize, 0};
    if (Tarvex_DnLoadEx(line.ctx(), kLetter, 1000, 1, "BIG.BIN", 2, &down) != 1 || !Finished(line.ctx(), false))
        return -1;
    Bytes back(kSize, 0);
    TarvexBulk up{back.data(), kSize, 0};
    if (Tarvex_UpLoadEx(line.ctx(), kLetter, 1000, 1, "BIG.BIN", 2, &up) != 1 || !Finished(line.ctx(), true))
        return -1;
    const double seconds = Seconds(Clock::now() - t0);
    return back == data && line.stored("BIG.BIN") == data ? seconds : -1;
}

}  // namespace

int main(int argc, char** argv) {
    bench::start(argc, argv, "usage: loss_bench [--quick]\nCopy time on a lossy line as a ratio to the clean line, 0%, 5% and 20% of frames lost (--quick: one seed).\n");
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const std::vector<uint32_t> seeds = quick ? std::vector<uint32_t>{3} : std::vector<uint32_t>{3, 4, 5};
    const double rates[] = {0.0, 0.05, 0.20};
    const Bytes data = Sample();
    Line line;
    if (!line.open()) {
        std::fprintf(stderr, "loss_bench: the simulated line does not open\n");
        return 1;
    }
    struct Way {
        const char* name;
        double (*copy)(Line&, const Bytes&);
        double clean = 0;
    } ways[] = {{"steps", &CopyBySteps}, {"bulk", &CopyByBulk}};
    bool whole = true;
    int longestRun = 0;
    for (Way& way : ways) {
        for (const double rate : rates) {
            std::vector<double> times;
            for (const uint32_t seed : seeds) {
                line.loss(rate, seed);
                const double t = way.copy(line, data);
                std::printf("%s, %2.0f%% loss, seed %u: %s", way.name, rate * 100, seed,
                            t < 0 ? "FAILED" : bench::format("%.3f s", t).c_str());
                if (way.copy == &CopyBySteps) {
                    std::printf(", longest run of failed steps %d", g_longestRun);
                    longestRun = std::max(longestRun, g_longestRun);
                }
                std::printf("\n");
                if (t < 0) whole = false;
                times.push_back(t);
            }
            const double t = bench::median(times);
            if (rate == 0) way.clean = t;
            const std::string figure = bench::format("256 KB down and up (%s), %.0f%% loss: time / clean line", way.name, rate * 100);
            bench::figure(figure, t > 0 && way.clean > 0 ? bench::format("%.2f (%.2f s)", t / way.clean, t) : "failed");
        }
    }
    bench::row("every copy bit-exact at 0%, 5% and 20% loss", "all", whole ? "all" : "not all", whole);
    const bool hn700 = longestRun < kHn700GivesUpAfter;
    bench::row("longest run of failed block steps (the HN700 tool gives up at 2)", "< 2",
               std::to_string(longestRun), hn700);
    return whole && hn700 ? 0 : 1;
}
