// Two measurements, each against a bare loopback socket doing the same amount of work, taken
// side by side in rounds so that the machine's noise falls on both:
//   1. Tarvex_GetVersion round trip  vs  a bare request/answer of the same sizes;
//   2. Tarvex_UpLoadEx of 1 MB        vs  a bare copy of 1 MB over a socket;
// and, as a plain figure, how fast records are polled.
#include "tarvex.h"
#include "tarvex/sim/sim.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

bool readAll(int fd, uint8_t* p, size_t n) {
    while (n) {
        const ssize_t r = ::recv(fd, p, n, 0);
        if (r <= 0) return false;
        p += r;
        n -= size_t(r);
    }
    return true;
}

bool writeAll(int fd, const uint8_t* p, size_t n) {
    while (n) {
        const ssize_t r = ::send(fd, p, n, MSG_NOSIGNAL);
        if (r <= 0) return false;
        p += r;
        n -= size_t(r);
    }
    return true;
}

// A bare server: for each request of `in` bytes it writes `out` bytes.
class BareServer {
public:
    BareServer(size_t in, size_t out) : in_(in), out_(out) {
        listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(listen_, 1);
        socklen_t len = sizeof a;
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] {
            const int fd = ::accept(listen_, nullptr, nullptr);
            const int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            std::vector<uint8_t> rq(in_), an(out_, 0x55);
            while (readAll(fd, rq.data(), rq.size()) && writeAll(fd, an.data(), an.size())) {
            }
            ::close(fd);
        });
    }
    ~BareServer() {
        thread_.join();
        ::close(listen_);
    }
    int dial() const {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(uint16_t(port_));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        return fd;
    }

private:
    size_t in_, out_;
    int listen_ = -1;
    int port_ = 0;
    std::thread thread_;
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main() {
    tarvex::sim::Line line;
    tarvex::sim::Scenario::demo(line);
    line.edit('D', [](tarvex::sim::Terminal& t) { t.readBlockSize = 251; });
    std::vector<uint8_t> megabyte(1 << 20);
    for (size_t i = 0; i < megabyte.size(); ++i) megabyte[i] = uint8_t(i * 131 + 7);
    line.edit('D', [&](tarvex::sim::Terminal& t) {
        t.capacityKb = 8192;
        t.putFile("BIG.BIN", megabyte);
    });
    tarvex::sim::Server server(line);
    const int port = server.startTcp(0);
    TarvexContext ctx{};
    Tarvex_Init(&ctx);
    Tarvex_TcpIp(&ctx, "127.0.0.1", std::to_string(port).c_str(), "1");
    if (port <= 0 || !Tarvex_Connect(&ctx)) {
        std::fprintf(stderr, "bench_link: no simulated line\n");
        return 1;
    }

    // ---- 1. version round trip: request 7 bytes, answer 7 + 11 bytes ("KV450 V2.10")
    BareServer echo(7, 18);
    const int bare = echo.dial();
    const int rounds = 15, perRound = 2000;
    std::vector<double> libUs, bareUs;
    uint8_t rq[7] = {0x02, 'B', 1, 'v', 0, 0, 0}, an[18];
    for (int r = 0; r < rounds; ++r) {
        auto t0 = Clock::now();
        for (int i = 0; i < perRound; ++i) {
            char buf[TARVEX_TEXT_ROOM];
            uint8_t len = 255;
            if (Tarvex_GetVersion(&ctx, 'B', buf, &len) != TARVEX_OK) return std::fprintf(stderr, "version failed\n"), 1;
        }
        libUs.push_back(seconds(Clock::now() - t0) * 1e6 / perRound);
        t0 = Clock::now();
        for (int i = 0; i < perRound; ++i) {
            if (!writeAll(bare, rq, sizeof rq) || !readAll(bare, an, sizeof an)) return 1;
        }
        bareUs.push_back(seconds(Clock::now() - t0) * 1e6 / perRound);
    }
    ::close(bare);
    const double lib1 = median(libUs), bare1 = median(bareUs);
    std::printf("GetVersion round trip    library %8.1f us   bare socket %8.1f us   ratio %5.2fx  (goal <= 3x)\n",
                lib1, bare1, lib1 / bare1);

    // ---- 2. 1 MB upload
    std::vector<double> libS, bareS;
    std::vector<uint8_t> into(megabyte.size() + 1024);
    for (int r = 0; r < 5; ++r) {
        TarvexBulk bulk{into.data(), int32_t(into.size()), 0};
        auto t0 = Clock::now();
        if (Tarvex_UpLoadEx(&ctx, 'D', 8000, 1, "BIG.BIN", 2, &bulk) != 1) return std::fprintf(stderr, "upload failed\n"), 1;
        int32_t got = 0;
        const int st = Tarvex_StLoad(&ctx, 1, nullptr, &got);
        Tarvex_Delay(&ctx, 0);
        libS.push_back(seconds(Clock::now() - t0));
        if (st != TARVEX_EOT || got != int32_t(megabyte.size()) || std::memcmp(into.data(), megabyte.data(), megabyte.size()))
            return std::fprintf(stderr, "upload incomplete (%d, %d bytes)\n", st, got), 1;

        BareServer copy(1, megabyte.size());
        const int fd = copy.dial();
        t0 = Clock::now();
        uint8_t go = 1;
        writeAll(fd, &go, 1);
        readAll(fd, into.data(), megabyte.size());
        bareS.push_back(seconds(Clock::now() - t0));
        ::close(fd);
    }
    const double lib2 = median(libS), bare2 = median(bareS);
    std::printf("UpLoadEx of 1 MB         library %8.1f ms   bare socket %8.1f ms   ratio %5.1fx  (%.1f MB/s through the library)\n",
                lib2 * 1e3, bare2 * 1e3, lib2 / bare2, 1.0 / lib2);

    // ---- 3. polling (no bare counterpart: a figure for the operator)
    const int records = 20000;
    line.edit('B', [&](tarvex::sim::Terminal& t) {
        t.records.clear();
        for (int i = 0; i < records; ++i) {
            char rec[40];
            const int n = std::snprintf(rec, sizeof rec, "B%05d,20240105,083000,IN\r\n", i);
            t.queueRecord(std::string_view(rec, size_t(n)));
        }
    });
    size_t bytes = 0;
    int polled = 0;
    const auto t0 = Clock::now();
    for (;;) {
        uint8_t rec[255];
        uint8_t len = 255;
        const int r = Tarvex_POLL(&ctx, 'B', rec, &len);
        Tarvex_ACK(&ctx, 'B');
        if (r != TARVEX_OK) break;
        bytes += len;
        ++polled;
    }
    const double s3 = seconds(Clock::now() - t0);
    std::printf("POLL + ACK of %d records  %8.0f records/s  %6.2f MB/s of record bytes  (%d records arrived)\n",
                records, polled / s3, bytes / s3 / 1e6, polled);

    Tarvex_Done(&ctx);
    server.stop();
    return polled == records ? 0 : 1;
}
