// A link context connected over TCP loopback to an in-process simulated line.
#pragma once

#include "tarvex.h"
#include "tarvex/sim/sim.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

// Gives each test a simulated line of its own, served over loopback TCP, and a context connected
// to it. A test may fill the line first, then calls start, since nothing connects before that.
// Requests then travel through the context, while terminalFile looks at the line directly.
class SimLineTest : public ::testing::Test {
protected:
    tarvex::sim::Line line;
    // Declared after the line it serves, so it is destroyed first.
    std::unique_ptr<tarvex::sim::Server> server;
    TarvexContext ctx{};

    // Builds the line (the demo unless a test fills it first) and connects.
    void start(const char* timeout = "1", bool demo = true) {
        if (demo) tarvex::sim::Scenario::demo(line);
        server = std::make_unique<tarvex::sim::Server>(line);
        // Port 0 lets the system pick a free port.
        const int port = server->startTcp(0);
        ASSERT_GT(port, 0) << server->error();
        ASSERT_NE(Tarvex_Init(&ctx), 0);
        ASSERT_NE(Tarvex_TcpIp(&ctx, "127.0.0.1", std::to_string(port).c_str(), timeout), 0);
        ASSERT_NE(Tarvex_Connect(&ctx), 0);
        ASSERT_NE(ctx.lineOpen, 0);
    }

    void TearDown() override {
        Tarvex_Done(&ctx);
        // Null when a test never called start.
        if (server) server->stop();
    }

    std::string version(char letter, int* status = nullptr) {
        char buf[TARVEX_TEXT_ROOM];
        uint8_t len = 255;
        const int r = Tarvex_GetVersion(&ctx, letter, buf, &len);
        if (status) *status = r;
        return r == TARVEX_OK ? std::string(buf, len) : std::string();
    }

    // Tarvex_ESC_J: status and the information text.
    int info(char letter, const std::string& name, std::string* text = nullptr) {
        char buf[TARVEX_TEXT_ROOM] = {};
        std::memcpy(buf, name.data(), name.size());
        // Goes in as the name's length and comes back as the answer's, in the same buffer.
        uint8_t len = uint8_t(name.size());
        const int r = Tarvex_ESC_J(&ctx, letter, buf, &len);
        if (text) *text = (r == TARVEX_YES || r == TARVEX_USE) ? std::string(buf, len) : std::string();
        return r;
    }

    tarvex::sim::Bytes terminalFile(char letter, const std::string& name) {
        tarvex::sim::Bytes out;
        line.inspect(letter, [&](const tarvex::sim::Terminal& t) {
            auto it = t.files.find(name);
            // A missing file and an empty one both give empty bytes.
            if (it != t.files.end()) out = it->second.data;
        });
        return out;
    }
};
