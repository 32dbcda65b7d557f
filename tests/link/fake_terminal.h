// A terminal played by the test over TCP loopback: one PC connection, every request frame handed
// to a handler, whatever it returns sent back raw. It can send its answers at a serial line's
// pace; like a terminal on a half-duplex line it then hears nothing while it talks.
#pragma once

#include "codec.h"
#include "tarvex.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace faketerminal {

using Bytes = std::vector<uint8_t>;
using Handler = std::function<Bytes(const tarvex::link::Frame& request)>;

inline Bytes frameBytes(uint8_t address, uint8_t seq, uint8_t code, const Bytes& payload) {
    tarvex::link::Frame f;
    f.address = address;
    f.sequence = seq;
    f.code = code;
    f.setPayload(payload.data(), payload.size());
    Bytes out(tarvex::link::kMaxFrame);
    out.resize(tarvex::link::encodeFrame(f, out.data()));
    return out;
}

inline Bytes answerTo(const tarvex::link::Frame& rq, uint8_t code, const Bytes& payload = {}) {
    return frameBytes(rq.address, rq.sequence, code, payload);
}

class FakeTerminal {
public:
    // bitsPerSecond > 0: answers leave one byte at a time at that rate (10 bits a byte).
    explicit FakeTerminal(Handler h, int bitsPerSecond = 0) : handler_(std::move(h)), bps_(bitsPerSecond) {
        listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(listen_, 1);
        socklen_t len = sizeof a;
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { run(); });
    }
    ~FakeTerminal() {
        stop_ = true;
        thread_.join();
        ::close(listen_);
    }
    int port() const { return port_; }
    std::atomic<int> requests{0};
    // Bytes that arrived while an answer was going out at the line's pace: a PC talking over it.
    std::atomic<int> bytesWhileTalking{0};

private:
    void send(int fd, const Bytes& out) {
        if (bps_ <= 0) {
            ::send(fd, out.data(), out.size(), MSG_NOSIGNAL);
            return;
        }
        const auto perByte = std::chrono::microseconds(10'000'000 / bps_);
        auto due = std::chrono::steady_clock::now();
        for (uint8_t b : out) {
            ::send(fd, &b, 1, MSG_NOSIGNAL);
            due += perByte;
            std::this_thread::sleep_until(due);
            // Half-duplex: what the PC sends meanwhile is lost.
            uint8_t sink[512];
            for (ssize_t n; (n = ::recv(fd, sink, sizeof sink, MSG_DONTWAIT)) > 0;) bytesWhileTalking += int(n);
        }
    }
    void run() {
        pollfd p{listen_, POLLIN, 0};
        while (!stop_ && ::poll(&p, 1, 20) == 0) {
        }
        if (stop_) return;
        const int fd = ::accept(listen_, nullptr, nullptr);
        tarvex::link::FrameDecoder d;
        uint8_t buf[1024];
        while (!stop_) {
            pollfd c{fd, POLLIN, 0};
            if (::poll(&c, 1, 20) <= 0) continue;
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) break;
            d.feedAll(buf, size_t(n), [&](const tarvex::link::Frame& f) {
                ++requests;
                const Bytes out = handler_(f);
                if (!out.empty()) send(fd, out);
            });
        }
        ::close(fd);
    }
    Handler handler_;
    int bps_ = 0;
    int listen_ = -1;
    int port_ = 0;
    std::thread thread_;
    std::atomic<bool> stop_{false};
};

// A link context connected to a fake terminal.
class FakeTerminalTest : public ::testing::Test {
protected:
    std::unique_ptr<FakeTerminal> peer;
    TarvexContext ctx{};
    void start(Handler h, const char* timeout, int bitsPerSecond = 0) {
        peer = std::make_unique<FakeTerminal>(std::move(h), bitsPerSecond);
        ASSERT_NE(Tarvex_Init(&ctx), 0);
        ASSERT_NE(Tarvex_TcpIp(&ctx, "127.0.0.1", std::to_string(peer->port()).c_str(), timeout), 0);
        ASSERT_NE(Tarvex_Connect(&ctx), 0);
    }
    void stop() {
        Tarvex_Done(&ctx);
        peer.reset();
    }
    void TearDown() override { stop(); }
};

}  // namespace faketerminal
