// The presence probe and the parameter packet against the simulated line over TCP loopback.
#include "ops/parameter_packet.h"
#include "ops/probe.h"
#include "tarvex/sim/sim.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace {

constexpr core::CommParams kNewLocation = {'7', '1', '8', 'N', 'M', 'A', '0', '4', 'C', 1};

// Runs the real link library against a simulated line with three terminals: two that answer and a
// silent one. The terminals are added before the server starts, and the server before the context
// connects. TearDown goes the other way, closing the client side before the server stops.
class OpsOnLine : public ::testing::Test {
protected:
    void SetUp() override {
        line.add('B', tarvex::sim::Model::KV450, "KV450 V2.10");
        line.add('E', tarvex::sim::Model::HN800, "hn800 v1.00 lower");
        line.add('F', tarvex::sim::Model::KV410, "KV410 V1.0").silent = true;
        server = std::make_unique<tarvex::sim::Server>(line);
        // Port 0 lets the system pick a free port; startTcp returns the one chosen, which the
        // client is then given.
        const int port = server->startTcp(0);
        ASSERT_GT(port, 0) << server->error();
        ASSERT_NE(Tarvex_Init(&ctx), 0);
        // A quarter-second answer time-out: the silent terminal costs the same tries, sooner.
        ASSERT_NE(Tarvex_TcpIp(&ctx, "127.0.0.1", std::to_string(port).c_str(), "0.25"), 0);
        ASSERT_NE(Tarvex_Connect(&ctx), 0);
    }
    void TearDown() override {
        Tarvex_Disconnect(&ctx);
        Tarvex_Done(&ctx);
        server->stop();
    }
    // Copies the packet the simulated terminal has stored, or gives an empty string while there is
    // none, which the wait loop below relies on.
    std::string taken(char letter) {
        std::string p;
        line.inspect(letter, [&](const tarvex::sim::Terminal& t) {
            p.assign(t.parameterPacket.begin(), t.parameterPacket.end());
        });
        return p;
    }

    tarvex::sim::Line line;
    std::unique_ptr<tarvex::sim::Server> server;
    TarvexContext ctx{};
};

TEST_F(OpsOnLine, ProbeFindsAnsweringTerminalsOnly) {
    EXPECT_TRUE(ops::ProbeTerminal(&ctx, 'B'));
    EXPECT_TRUE(ops::ProbeTerminal(&ctx, 'E'));
    EXPECT_FALSE(ops::ProbeTerminal(&ctx, 'F'));  // silent
    EXPECT_FALSE(ops::ProbeTerminal(&ctx, 'Q'));  // nobody there
}

// From the same parameters, 'B' takes the short form: the first five bytes "718NM", its own letter
// in place of 'A', then "04C". 'E' reports an HN800 version in lower case and takes the long form:
// "718N", then 'C' ahead of 'M', the letter, an inserted '0', and "04".
TEST_F(OpsOnLine, EachModelGetsThePacketItTakes) {
    struct Case {
        char letter;
        int length;
        const char* packet;
    } cases[] = {{'B', 9, "718NMB04C"}, {'E', 10, "718NCME004"}};
    for (const Case& c : cases) {
        uint8_t packet[ops::kLongPacket];
        const int n = ops::BuildParameterPacket(&ctx, c.letter, kNewLocation, packet);
        // The length must be right before going on, because the packet has no terminator and n
        // bounds both the string and the send.
        ASSERT_EQ(n, c.length) << c.letter;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(packet), static_cast<size_t>(n)), c.packet);
        ASSERT_EQ(Tarvex_ESC_C(&ctx, c.letter, packet, static_cast<uint8_t>(n)), TARVEX_YES) << c.letter;
        Tarvex_ACK(&ctx, c.letter);
        // The acknowledgement has no answer: wait for the simulator's thread to take it.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // Ends as soon as a packet is there. On a time-out the comparison below fails with an
        // empty string instead of the test hanging.
        while (taken(c.letter).empty() && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(taken(c.letter), c.packet);
    }
}

// 'F' is on the line but silent, so its version cannot be learned, and the builder must still
// return a usable length.
TEST_F(OpsOnLine, ATerminalThatDoesNotAnswerGetsTheShortForm) {
    uint8_t packet[ops::kLongPacket];
    EXPECT_EQ(ops::BuildParameterPacket(&ctx, 'F', kNewLocation, packet), ops::kShortPacket);
}

}  // namespace
