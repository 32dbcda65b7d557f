// Prints two ratios, each measured over TCP loopback against the in-process simulator:
//   download: a 24,000-byte download in the progress window against its pacing floor
//             (200 blocks of 120 bytes, 50 ms apart: 10 s); goal <= 1.05;
//   refresh:  a terminal refresh of 32 terminals with 100 files each, the time beyond its
//             fixed 500 ms start wait; goal < 1 s.
#include "bench_report.h"
#include "core/address.h"
#include "core/config_block.h"
#include "main_window.h"
#include "ops/terminal_refresh.h"
#include "ops/transfer.h"
#include "progress_dialog.h"
#include "tarvex.h"
#include "tarvex/sim/sim.h"
#include "ui/line_list.h"

#include <QApplication>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Holds one simulated line and everything attached to it. The server works on line by reference,
// and the window is built on config and ctx, so these are declared before their users and outlive
// them.
struct Bench {
    tarvex::sim::Line line;
    std::unique_ptr<tarvex::sim::Server> server;
    TarvexContext ctx{};
    std::unique_ptr<core::ConfigBlock> config = std::make_unique<core::ConfigBlock>();
    std::unique_ptr<host::MainWindow> window;

    // Both callers add their terminals to line before calling this. A false return means that no
    // window was built, and the caller gives up with -1.
    bool open(const std::string& addresses, const std::string& directory) {
        server = std::make_unique<tarvex::sim::Server>(line);
        // Port 0 lets the system pick a free port; the number returned is the one the client
        // connects to below.
        const int port = server->startTcp(0);
        if (port <= 0 || !Tarvex_Init(&ctx) ||
            !Tarvex_TcpIp(&ctx, "127.0.0.1", std::to_string(port).c_str(), "1") ||
            !Tarvex_Connect(&ctx))
            return false;
        std::memset(config.get(), 0, sizeof *config);
        core::LocationRecord& rec = config->locations[0];
        rec.type = core::kTypeTcpIp;
        core::SetFieldText(rec.directory, directory);
        // Only the letters in addresses are flagged; the memset above left every other address
        // off.
        for (char a : addresses) rec.addressFlags[core::AddressIndexChecked(a)] = 1;
        window = std::make_unique<host::MainWindow>(*config, ctx);
        // This points into config, which must therefore stay in place as long as the window lives.
        window->state.current = &rec;
        window->SetConnectedState(true);
        window->show();
        return true;
    }
    // Takes things down from the user inwards: the window goes while ctx is still connected, then
    // the client disconnects, and the server stops last. The server pointer is null if open()
    // never ran.
    ~Bench() {
        window.reset();
        Tarvex_Disconnect(&ctx);
        Tarvex_Done(&ctx);
        if (server) server->stop();
    }
};

// The download: 24,000 bytes from a temporary file to terminal A.
double DownloadRatio() {
    Bench b;
    b.line.add('A', tarvex::sim::Model::KV450);
    if (!b.open("A", "/tmp/")) return -1;
    std::FILE* file = std::tmpfile();
    for (int i = 0; i < 24000; ++i) std::fputc('a' + i % 26, file);
    // Back to byte 0, so that reading starts at the beginning; C also requires a reposition
    // between writing a stream and reading it.
    std::rewind(file);
    // Done before the clock starts, so opening the file on the terminal does not count against the
    // pacing.
    if (ops::OpenTerminalFileForWriting(&b.ctx, 'A', "BENCH.DAT") != TARVEX_ACK) return -1;
    host::TransferJob job;
    job.terminalText = "A:\\BENCH.DAT";
    job.localPath = "/tmp/BENCH.DAT";
    job.letter = 'A';
    job.localFile = file;
    // Must equal the number of bytes written to the temporary file above.
    job.total = 24000;
    host::ProgressDialog progress(b.window.get(), &b.ctx, job, host::ProgressDialog::Mode::Download);
    const auto t0 = Clock::now();
    const int result = progress.exec();
    const double elapsed = Seconds(Clock::now() - t0);
    std::fclose(file);
    size_t stored = 0;
    // Looks at what the simulated terminal really holds; stored stays 0 if the file never
    // appeared. Only the size is compared, not the content.
    b.line.inspect('A', [&](const tarvex::sim::Terminal& t) {
        auto it = t.files.find("BENCH.DAT");
        if (it != t.files.end()) stored = it->second.data.size();
    });
    if (result != 1 || stored != 24000) {
        std::fprintf(stderr, "download did not complete (result %d, %zu bytes)\n", result, stored);
        return -1;
    }
    std::printf("download: 24000 bytes in %.3f s\n", elapsed);
    // The floor is 200 * 0.050 = 10 s, so a download of 10.4 s gives 1.04 and meets the goal,
    // while 10.6 s gives 1.06 and misses it.
    return elapsed / (200 * 0.050);
}

// The refresh: 32 terminals of 100 files each; seconds beyond the 500 ms start wait.
double RefreshBeyondWait() {
    Bench b;
    std::string addresses;
    for (int i = 0; i < core::kAddressCount; ++i) {
        const char a = core::AddressLetter(i);
        addresses += a;
        tarvex::sim::Terminal& t = b.line.add(a, tarvex::sim::Model::KV450);
        // The number in the name keeps the files distinct, FILE0.DAT to FILE99.DAT, so each
        // terminal lists 100 of them.
        for (int f = 0; f < 100; ++f) t.putFile("FILE" + std::to_string(f) + ".DAT", std::string_view("0123456789"));
    }
    if (!b.open(addresses, "/tmp/")) return -1;
    // The line's share: the same calls without a window.
    const auto l0 = Clock::now();
    int files = 0;
    // Printed for comparison only; this time is not subtracted from the result.
    for (char a : addresses) {
        ops::QueryVersion(&b.ctx, a);
        files += ops::ListTerminalFiles(&b.ctx, a, nullptr);
    }
    std::printf("refresh: the line alone, %d files in %.3f s\n", files, Seconds(Clock::now() - l0));
    const auto t0 = Clock::now();
    b.window->command(host::kIdRefreshTerminal);
    const double elapsed = Seconds(Clock::now() - t0);
    const int lines = b.window->terminalList()->count();
    // Each terminal accounts for its 100 files and one line more: 32 * 101 = 3232. A partial list
    // would look fast, so any other count fails the measurement.
    if (lines != 32 * 101) {
        std::fprintf(stderr, "refresh listed %d lines, not %d\n", lines, 32 * 101);
        return -1;
    }
    std::printf("refresh: %d lines in %.3f s\n", lines, elapsed);
    // A refresh of 1.2 s yields 0.7. One that took less than the wait itself yields a negative
    // number, which main counts as a failure, just like -1.
    return elapsed - 0.5;
}

}  // namespace

int main(int argc, char** argv) {
    bench::start(argc, argv, "usage: exchange_bench\nA download in the progress window against its pacing floor, and a refresh of 32 terminals, over TCP loopback (TARVEX_BENCH_SKIP_DOWNLOAD=1 leaves the download out).\n");
    // Must come before QApplication, which chooses its platform when constructed. The final 0
    // keeps a value already set, so a caller can still run this on a real display.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    // Only the variable's presence counts; setting it to 0 skips the download too.
    const bool skipDownload = std::getenv("TARVEX_BENCH_SKIP_DOWNLOAD") != nullptr;
    const double download = skipDownload ? 1.0 : DownloadRatio();
    const double refresh = RefreshBeyondWait();
    std::printf("download time / pacing floor: %.3f (goal <= 1.05)\n", download);
    std::printf("refresh time beyond the start wait: %.3f s (goal < 1 s)\n", refresh);
    if (!skipDownload)
        bench::row("paced download of 24000 bytes against its pacing floor", "<= 1.05x",
                   bench::format("%.3fx", download), download > 0 && download <= 1.05);
    bench::row("refresh of 32 terminals x 100 files beyond its start wait", "< 1 s", bench::format("%.3f s", refresh),
               refresh >= 0 && refresh < 1.0);
    // The lower bounds turn the -1 of a failed measurement into a missed goal; without them it
    // would pass as a very good figure.
    const bool met = download > 0 && download <= 1.05 && refresh >= 0 && refresh < 1.0;
    return met ? 0 : 1;
}
