// poll_bench [records] : drains one terminal of that many 26-byte records three ways and prints
// records per second and the ratio to the bare link calls:
//   bare    Tarvex_POLL + Tarvex_ACK in a loop, nothing kept
//   file    ops::DrainAddress into a file (each record flushed before its acknowledgement)
//   window  the same with the record lines shown in a 256-line record list, as "Polling..." does
#include "ops/poll.h"
#include "polling_dialog.h"
#include "tarvex.h"
#include "tarvex/sim/sim.h"
#include "ui/line_list.h"
#include "ui/list_routines.h"

#include <QApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

void Fill(tarvex::sim::Line& line, int records) {
    line.edit('A', [&](tarvex::sim::Terminal& t) {
        char text[32];
        for (int i = 0; i < records; ++i) {
            std::snprintf(text, sizeof text, "%08d,20261220,0815,IN\r\n", i);
            t.queueRecord(std::string_view(text, 26));
        }
    });
}

double Time(const std::function<int()>& run, int expected, const char* name) {
    const auto t0 = Clock::now();
    const int got = run();
    const double s = std::chrono::duration<double>(Clock::now() - t0).count();
    if (got != expected) std::fprintf(stderr, "%s: %d records of %d\n", name, got, expected);
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int records = argc > 1 ? std::atoi(argv[1]) : 20000;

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

    double best[3] = {1e9, 1e9, 1e9};
    for (int round = 0; round < 3; ++round) {
        Fill(line, records);
        best[0] = std::min(best[0], Time([&] {
            int n = 0;
            for (;;) {
                uint8_t rec[256];
                uint8_t len = 255;
                const int r = Tarvex_POLL(&ctx, 'A', rec, &len);
                Tarvex_ACK(&ctx, 'A');
                if (r != TARVEX_OK) return n;
                ++n;
            }
        }, records, "bare"));

        Fill(line, records);
        best[1] = std::min(best[1], Time([&] {
            std::FILE* f = std::fopen(path.c_str(), "wb");
            const ops::DrainResult r = ops::DrainAddress(&ctx, 'A', f, nullptr);
            std::fclose(f);
            return r.records;
        }, records, "file"));

        Fill(line, records);
        best[2] = std::min(best[2], Time([&] {
            std::FILE* f = std::fopen(path.c_str(), "wb");
            host::PollingDialog::PendingLines lines;
            const ops::DrainResult r = ops::DrainAddress(&ctx, 'A', f, [&](const uint8_t* b, size_t n) {
                lines.add(host::PollingDialog::RecordLine('A', b, n));
            });
            lines.showIn(&list);
            std::fclose(f);
            return r.records;
        }, records, "window"));
    }
    std::filesystem::remove(path);
    const char* names[3] = {"bare POLL+ACK", "drain to file", "drain + list "};
    for (int i = 0; i < 3; ++i)
        std::printf("%s  %8.0f records/s  ratio to bare %.2f\n", names[i], records / best[i], best[i] / best[0]);
    Tarvex_Disconnect(&ctx);
    Tarvex_Done(&ctx);
    server.stop();
    return 0;
}
