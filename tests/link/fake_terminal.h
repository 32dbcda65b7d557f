// A terminal played by the test over TCP loopback: one PC connection, every request frame handed
// to a handler, whatever it returns sent back raw. Like a terminal it keeps its last answer: the
// same request sent again (same address, sequence and bytes) gets that answer once more and is
// not handed to the handler, so that a repetition the PC sent while the terminal's thread was
// slow to answer does not count as a new request. It can send its answers at a serial line's
// pace; like a terminal on a half-duplex line it then hears nothing while it talks.
#pragma once

#include "codec.h"
#include "net.h"
#include "tarvex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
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
        uint16_t bound = 0;
        std::string error;
        listen_ = tarvex::net::listenLoopback(0, bound, error);
        EXPECT_NE(listen_, tarvex::net::kNoSocket) << error;
        port_ = bound;
        thread_ = std::thread([this] { run(); });
    }
    ~FakeTerminal() {
        stop_ = true;
        thread_.join();
        tarvex::net::closeSocket(listen_);
    }
    int port() const { return port_; }
    std::atomic<int> requests{0};  // every request frame, repetitions too
    std::atomic<int> replayed{0};  // repetitions answered with the kept answer
    // Bytes that arrived while an answer was going out at the line's pace: a PC talking over it.
    std::atomic<int> bytesWhileTalking{0};

private:
    // The connection never blocks (net::accept): a write that the socket cannot take at once
    // waits until it can.
    static void sendAll(tarvex::net::Socket fd, const uint8_t* data, size_t size) {
        namespace net = tarvex::net;
        while (size > 0) {
            const long n = net::send(fd, data, size);
            if (n > 0) {
                data += n;
                size -= size_t(n);
                continue;
            }
            net::PollEntry p{fd, net::kWritable, 0};
            if (n == 0 || !net::wouldBlock(net::lastError()) || net::poll(&p, 1, 1000) <= 0) return;
        }
    }
    void send(tarvex::net::Socket fd, const Bytes& out) {
        if (bps_ <= 0) {
            sendAll(fd, out.data(), out.size());
            return;
        }
        const auto perByte = std::chrono::microseconds(10'000'000 / bps_);
        auto due = std::chrono::steady_clock::now();
        for (size_t i = 0; i < out.size(); ++i) {
            if (i > 0) {
                std::this_thread::sleep_until(due);
                // Half-duplex: what the PC sends before the answer's last byte is lost.
                uint8_t sink[512];
                for (long n; (n = tarvex::net::recv(fd, sink, sizeof sink)) > 0;) bytesWhileTalking += int(n);
            }
            sendAll(fd, &out[i], 1);
            due += perByte;
        }
    }
    void run() {
        namespace net = tarvex::net;
        net::PollEntry p{listen_, net::kReadable, 0};
        while (!stop_ && net::poll(&p, 1, 20) == 0) {
        }
        if (stop_) return;
        const net::Socket fd = net::accept(listen_);
        tarvex::link::FrameDecoder d;
        uint8_t buf[1024];
        while (!stop_) {
            net::PollEntry c{fd, net::kReadable, 0};
            if (net::poll(&c, 1, 20) <= 0) continue;
            const long n = net::recv(fd, buf, sizeof buf);
            if (n < 0 && net::wouldBlock(net::lastError())) continue;
            if (n <= 0) break;
            d.feedAll(buf, size_t(n), [&](const tarvex::link::Frame& f) {
                ++requests;
                if (!keptAnswer_.empty() && isKeptRequest(f)) {
                    ++replayed;
                    send(fd, keptAnswer_);
                    return;
                }
                const Bytes out = handler_(f);
                if (out.empty()) return;  // not heard: a repetition goes to the handler again
                keep(f, out);
                send(fd, out);
            });
        }
        net::closeSocket(fd);
    }
    bool isKeptRequest(const tarvex::link::Frame& f) const {
        return f.address == kept_.address && f.sequence == kept_.sequence && f.code == kept_.code &&
               f.length == kept_.length && std::equal(f.data(), f.data() + f.length, kept_.data());
    }
    void keep(const tarvex::link::Frame& f, const Bytes& answer) {
        kept_ = f;
        keptAnswer_ = answer;
    }
    Handler handler_;
    tarvex::link::Frame kept_;  // the last request answered, and its answer
    Bytes keptAnswer_;
    int bps_ = 0;
    tarvex::net::Socket listen_ = tarvex::net::kNoSocket;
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
