// The TCP/IP line's own waits. The protocol core sends a request again when a read comes back
// empty, so a read must never come back empty before the time it was given: that would cut the
// shortest wait before a retransmission short.
#include "net.h"
#include "tcp_transport.h"

#include <gtest/gtest.h>

#include <chrono>

using tarvex::link::TcpTransport;

TEST(TcpTransport, AnEmptyReadHasWaitedAllItsTime) {
    // A peer that accepts (the kernel does, from the backlog) and never says a word.
    uint16_t port = 0;
    std::string error;
    const auto listener = tarvex::net::listenLoopback(0, port, error);
    ASSERT_NE(listener, tarvex::net::kNoSocket) << error;

    TcpTransport line("127.0.0.1", std::to_string(port), 1000);
    ASSERT_TRUE(line.open()) << line.lastError();
    uint8_t buf[16];
    for (int ms : {1, 2, 3, 5, 8}) {
        for (int round = 0; round < 5; ++round) {
            const auto start = std::chrono::steady_clock::now();
            EXPECT_EQ(line.read(buf, sizeof buf, ms), 0);
            const auto waited = std::chrono::steady_clock::now() - start;
            EXPECT_GE(waited, std::chrono::milliseconds(ms)) << "read(" << ms << " ms) gave up early";
        }
    }
    line.close();
    tarvex::net::closeSocket(listener);
}
