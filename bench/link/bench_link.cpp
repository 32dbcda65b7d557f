// What the library costs, apart from what the simulated line costs. Each exchange is timed three
// ways, side by side in rounds so that the machine's noise falls on all of them alike:
//   library     the Tarvex_ call against the simulator;
//   raw frames  the same request frames, built with the codec and written on a plain socket,
//               against the same simulator (no library in between);
//   bare echo   a server that reads the request's bytes and writes the answer's, no framing.
// library / raw frames is the library's own overhead; raw frames / bare echo is the simulator's;
// library / bare echo is what a caller sees end to end. Exchanges: the version round trip and a
// 1 MB upload (one read-block exchange per 251 bytes). Polling is shown as a plain figure.
//
// The whole program runs on one CPU (--any-cpu lets the system place its threads): a request
// and its answer then cost what the code and the system calls cost. Left to the scheduler, a
// peer thread that lands on another, idle CPU of a virtual machine takes tens of microseconds to
// wake, and that falls on whichever of the three it happens to hit.
#include "bench_report.h"
#include "codec.h"
#include "tarvex.h"
#include "tarvex/sim/sim.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sched.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using tarvex::link::Frame;
namespace req = tarvex::link::req;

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

int dialLoopback(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

// A bare server: for each request of `in` bytes it writes `out` bytes, until the PC closes.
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
    int port() const { return port_; }

private:
    size_t in_, out_;
    int listen_ = -1;
    int port_ = 0;
    std::thread thread_;
};

// The PC side of the protocol with nothing but the codec: one request frame out, read until
// the frame with its address and sequence is in. No retransmission (the simulator is not
// lossy here), no library state.
class RawClient {
public:
    explicit RawClient(int port) : fd_(dialLoopback(port)) {}
    ~RawClient() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool ok() const { return fd_ >= 0; }

    // The answer's code, or -1 when the line failed.
    int exchange(char letter, uint8_t code, const uint8_t* payload, size_t size, Frame& answer) {
        if (!send(letter, code, payload, size)) return -1;
        uint8_t in[512];
        for (;;) {
            Frame f;
            while (decoder_.next(f)) {
                if (f.address == uint8_t(letter) && f.sequence == sequence_) {
                    answer = f;
                    return answer.code;
                }
            }
            const ssize_t n = ::recv(fd_, in, sizeof in, 0);
            if (n <= 0) return -1;
            for (size_t at = 0; at < size_t(n);) at += decoder_.feed(in + at, size_t(n) - at);
        }
    }
    // A request that is not answered (ACK).
    bool send(char letter, uint8_t code, const uint8_t* payload, size_t size) {
        Frame request;
        request.address = uint8_t(letter);
        request.sequence = ++sequence_;
        request.code = code;
        request.setPayload(payload, size);
        uint8_t wire[tarvex::link::kMaxFrame];
        return writeAll(fd_, wire, tarvex::link::encodeFrame(request, wire));
    }

private:
    int fd_;
    uint8_t sequence_ = 0;
    tarvex::link::FrameDecoder decoder_;
};

// Reads a file the way the library's upload does: open, one block request per offset, the
// acknowledgement, close. The bytes read, or -1.
long rawUpload(RawClient& raw, char letter, const char* name, std::vector<uint8_t>& into) {
    Frame answer;
    int r = raw.exchange(letter, req::OpenRead, reinterpret_cast<const uint8_t*>(name), std::strlen(name), answer);
    if (r != TARVEX_ACK && r != TARVEX_EOT) return -1;
    uint32_t offset = 0;
    for (;;) {
        Frame request;
        request.appendU32(offset);
        r = raw.exchange(letter, req::ReadBlock, request.data(), request.length, answer);
        if (r == TARVEX_EOF) break;
        if (r != TARVEX_OK || answer.length < 4 || answer.u32(0) != offset) return -1;
        const size_t n = answer.length - 4u;
        if (offset + n > into.size()) return -1;
        std::memcpy(into.data() + offset, answer.data() + 4, n);
        offset += uint32_t(n);
        if (n == 0) break;
    }
    raw.send(letter, req::Ack, nullptr, 0);
    if (raw.exchange(letter, req::Close, nullptr, 0, answer) < 0) return -1;
    return long(offset);
}

struct ThreeWay {
    std::vector<double> library, raw, bare;
};

// Runs each of the three `rounds` times, interleaved; each run returns its time or < 0 on failure.
bool interleave(int rounds, ThreeWay& t, const std::function<double()>& library, const std::function<double()>& raw,
                const std::function<double()>& bare) {
    for (int r = 0; r < rounds; ++r) {
        const double l = library(), w = raw(), b = bare();
        if (l < 0 || w < 0 || b < 0) return false;
        t.library.push_back(l);
        t.raw.push_back(w);
        t.bare.push_back(b);
    }
    return true;
}

void reportThreeWay(const char* what, const char* unit, double scale, const ThreeWay& t) {
    const double l = bench::median(t.library), w = bench::median(t.raw), b = bench::median(t.bare);
    std::printf("%-22s library %9.1f %s   raw frames %9.1f %s   bare echo %9.1f %s\n", what, l * scale, unit,
                w * scale, unit, b * scale, unit);
    bench::row(std::string(what) + ": library's own overhead (library / raw frames)", "<= 1.5x",
               bench::format("%.2fx", l / w), l / w <= 1.5);
    bench::row(std::string(what) + ": simulator against a bare echo (raw frames / bare)", "<= 2x",
               bench::format("%.2fx", w / b), w / b <= 2);
    bench::row(std::string(what) + ": end to end (library / bare echo)", "<= 3x", bench::format("%.2fx", l / b),
               l / b <= 3);
}

// Keeps this process, and the threads it starts from now on, on the CPU it runs on.
bool stayOnOneCpu() {
    cpu_set_t allowed;
    if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0) return false;
    int cpu = ::sched_getcpu();
    if (cpu < 0 || !CPU_ISSET(cpu, &allowed)) {
        for (cpu = 0; cpu < CPU_SETSIZE && !CPU_ISSET(cpu, &allowed); ++cpu) {
        }
    }
    if (cpu >= CPU_SETSIZE) return false;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    return ::sched_setaffinity(0, sizeof one, &one) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    bench::start(argc, argv, "usage: bench_link [--any-cpu]\nWhat the library costs beside the simulated line: library, raw frames and bare echo side by side; kept to one CPU unless --any-cpu.\n");
    bool oneCpu = true;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--any-cpu") == 0) {
            oneCpu = false;
        } else {
            std::fprintf(stderr, "usage: bench_link [--any-cpu]\n");
            return 2;
        }
    }
    if (oneCpu && !stayOnOneCpu()) std::fprintf(stderr, "bench_link: cannot keep to one CPU; running anywhere\n");
    tarvex::sim::Line line;
    tarvex::sim::Scenario::demo(line);
    line.edit('D', [](tarvex::sim::Terminal& t) { t.readBlockSize = 251; });
    std::vector<uint8_t> megabyte(1 << 20);
    for (size_t i = 0; i < megabyte.size(); ++i) megabyte[i] = uint8_t(i * 131 + 7);
    line.edit('D', [&](tarvex::sim::Terminal& t) {
        t.capacityKb = 8192;
        t.putFile("BIG.BIN", megabyte);
    });
    // The library and the raw client take turns on one simulator (one thread serving one PC at
    // a time): each connects before its run and leaves after it, outside the timed part. Two
    // simulators would put the two on different threads, and a thread that the machine's load
    // happens to slow would be charged to one side only.
    tarvex::sim::Server server(line);
    const int port = server.startTcp(0);
    TarvexContext ctx{};
    Tarvex_Init(&ctx);
    Tarvex_TcpIp(&ctx, "127.0.0.1", std::to_string(port).c_str(), "1");
    if (port <= 0) {
        std::fprintf(stderr, "bench_link: no simulated line\n");
        return 1;
    }
    // Runs `run` with the library connected; its time, or -1 when the line or the run failed.
    auto throughLibrary = [&](const std::function<double()>& run) {
        if (!Tarvex_Connect(&ctx)) return -1.0;
        const double s = run();
        Tarvex_Disconnect(&ctx);
        return s;
    };
    auto throughRaw = [&](const std::function<double(RawClient&)>& run) {
        RawClient raw(port);
        return raw.ok() ? run(raw) : -1.0;
    };

    // ---- 1. version round trip: request 7 bytes, answer 7 + 11 bytes ("KV450 V2.10")
    constexpr int perRound = 2000;
    ThreeWay version;
    {
        BareServer echo(7, 18);
        const int bare = dialLoopback(echo.port());
        const uint8_t rq[7] = {0x02, 'B', 1, 'v', 0, 0, 0};
        uint8_t an[18];
        const bool ok = interleave(
            15, version,
            [&] {
                return throughLibrary([&] {
                    const auto t0 = Clock::now();
                    for (int i = 0; i < perRound; ++i) {
                        char buf[TARVEX_TEXT_ROOM];
                        uint8_t len = 255;
                        if (Tarvex_GetVersion(&ctx, 'B', buf, &len) != TARVEX_OK) return -1.0;
                    }
                    return seconds(Clock::now() - t0) / perRound;
                });
            },
            [&] {
                return throughRaw([&](RawClient& raw) {
                    const auto t0 = Clock::now();
                    for (int i = 0; i < perRound; ++i) {
                        Frame answer;
                        if (raw.exchange('B', req::Version, nullptr, 0, answer) != TARVEX_OK) return -1.0;
                    }
                    return seconds(Clock::now() - t0) / perRound;
                });
            },
            [&] {
                const auto t0 = Clock::now();
                for (int i = 0; i < perRound; ++i)
                    if (!writeAll(bare, rq, sizeof rq) || !readAll(bare, an, sizeof an)) return -1.0;
                return seconds(Clock::now() - t0) / perRound;
            });
        ::close(bare);
        if (!ok) return std::fprintf(stderr, "bench_link: version round trip failed\n"), 1;
    }

    // ---- 2. 1 MB upload
    ThreeWay upload;
    {
        std::vector<uint8_t> into(megabyte.size() + 1024);
        const bool ok = interleave(
            5, upload,
            [&] {
                return throughLibrary([&] {
                    TarvexBulk bulk{into.data(), int32_t(into.size()), 0};
                    const auto t0 = Clock::now();
                    if (Tarvex_UpLoadEx(&ctx, 'D', 8000, 1, "BIG.BIN", 2, &bulk) != 1) return -1.0;
                    int32_t got = 0;
                    const int st = Tarvex_StLoad(&ctx, 1, nullptr, &got);
                    Tarvex_Delay(&ctx, 0);
                    const double s = seconds(Clock::now() - t0);
                    const bool whole = st == TARVEX_EOT && got == int32_t(megabyte.size()) &&
                                       !std::memcmp(into.data(), megabyte.data(), megabyte.size());
                    return whole ? s : -1.0;
                });
            },
            [&] {
                return throughRaw([&](RawClient& raw) {
                    std::fill(into.begin(), into.end(), 0);
                    const auto t0 = Clock::now();
                    const long got = rawUpload(raw, 'D', "BIG.BIN", into);
                    const double s = seconds(Clock::now() - t0);
                    const bool whole =
                        got == long(megabyte.size()) && !std::memcmp(into.data(), megabyte.data(), megabyte.size());
                    return whole ? s : -1.0;
                });
            },
            [&] {
                // As many exchanges of the same sizes: a 11-byte request, a 262-byte answer.
                const int blocks = int((megabyte.size() + 250) / 251) + 3;
                BareServer echo(11, 262);
                const int fd = dialLoopback(echo.port());
                uint8_t rq[11] = {0x02}, an[262];
                const auto t0 = Clock::now();
                for (int i = 0; i < blocks; ++i)
                    if (!writeAll(fd, rq, sizeof rq) || !readAll(fd, an, sizeof an)) return -1.0;
                const double s = seconds(Clock::now() - t0);
                ::close(fd);
                return s;
            });
        if (!ok) return std::fprintf(stderr, "bench_link: upload failed or incomplete\n"), 1;
    }

    // ---- 3. polling (no counterpart: a figure for the operator)
    if (!Tarvex_Connect(&ctx)) return std::fprintf(stderr, "bench_link: no simulated line\n"), 1;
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
    Tarvex_Done(&ctx);
    server.stop();

    std::printf("medians of the rounds; each exchange against the same simulated line; %s\n",
                oneCpu ? "on one CPU" : "threads placed by the system");
    reportThreeWay("GetVersion round trip", "us", 1e6, version);
    reportThreeWay("UpLoadEx of 1 MB", "ms", 1e3, upload);
    std::printf("POLL + ACK of %d records  %8.0f records/s  %6.2f MB/s of record bytes  (%d records arrived)\n",
                records, polled / s3, bytes / s3 / 1e6, polled);
    bench::figure("POLL + ACK records a second over TCP", bench::format("%.0f", polled / s3));
    bench::row("POLL + ACK: records that arrived", bench::format("%d", records), bench::format("%d", polled),
               polled == records);
    return polled == records ? 0 : 1;
}
