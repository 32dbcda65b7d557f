// A simulated line on a pseudo-terminal, mapped to a COM number beside a private copy of the
// link library, and a link context on it.
#pragma once

#include "library_copy.h"
#include "tarvex/sim/pty_front.h"
#include "tarvex/sim/sim.h"

#include <chrono>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

namespace tarvex::test {

constexpr int kCom = 7;

class SimOnPty : public ::testing::Test {
protected:
    // Options for the front; tests adjust them before start().
    sim::PtyOptions options;

    void SetUp() override {
        ASSERT_TRUE(lib.ok()) << lib.error();
        sim::Scenario::demo(line);
        std::memset(&ctx, 0, sizeof ctx);
        ASSERT_NE(api().Init(&ctx), 0);
    }
    void TearDown() override {
        if (api().Disconnect) api().Disconnect(&ctx);
        if (api().Done) api().Done(&ctx);
        if (front) front->stop();
    }

    void start() {
        front = std::make_unique<sim::PtyFront>(line, options);
        std::string err;
        ASSERT_TRUE(front->start(&err)) << err;
        lib.writePorts({{kCom, front->slavePath()}});
    }
    // Chooses and opens COM kCom at the settings.
    bool open(char baud, char stop = '1', char parity = 'N') {
        return api().SetupEx(&ctx, kCom, baud, stop, parity) != 0 && api().Connect(&ctx) != 0;
    }

    const LinkApi& api() const { return lib.api(); }

    static bool waitFor(const std::function<bool()>& done, int ms) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    LibraryCopy lib;
    sim::Line line;
    std::unique_ptr<sim::PtyFront> front;
    TarvexContext ctx;
};

}  // namespace tarvex::test
