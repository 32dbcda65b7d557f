// The TCP/IP line's own waits. The protocol core sends a request again when a read comes back
// empty, so a read must never come back empty before the time it was given: that would cut the
// shortest wait before a retransmission short.
#include "tcp_transport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using tarvex::link::TcpTransport;

TEST(TcpTransport, AnEmptyReadHasWaitedAllItsTime) {
    // A peer that accepts (the kernel does, from the backlog) and never says a word.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    socklen_t len = sizeof a;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);

    TcpTransport line("127.0.0.1", std::to_string(ntohs(a.sin_port)), 1000);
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
    ::close(listener);
}
