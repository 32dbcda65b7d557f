// What a Tool Box plug-in window is opened on in a test: a host window whose terminal list
// (1004, sorted) the test fills, a location "Plant", the plug-in state over them, and a line
// served by the in-process simulator over TCP loopback. Header only: the suites that use it
// link the plug-in kit and tarvex_sim themselves.
#pragma once

#include "core/address.h"
#include "core/config_block.h"
#include "kit/toolbox_state.h"
#include "tarvex.h"
#include "tarvex/sim/sim.h"
#include "ui/dialog.h"
#include "ui/line_list.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace testsupport {

class PluginLineTest : public ::testing::Test {
protected:
    void SetUp() override {
        core::SetFieldText(location.name, "Plant");
        hostTerminals = host.addList(1004, 0, 0, 100, 100);
        hostTerminals->setSorted(true);
        state = std::make_unique<kit::ToolBoxState>(&host, link, location, 0);
    }
    // A fixture that holds a plug-in window closes it before this runs.
    void TearDown() override {
        if (link.lineOpen) Tarvex_Disconnect(&link);
        if (initialised) Tarvex_Done(&link);
        if (server) server->stop();
    }

    // Serves the line (its terminals added already) and connects the link to it.
    void serveAndConnect() {
        server = std::make_unique<tarvex::sim::Server>(line);
        const int port = server->startTcp(0);
        ASSERT_GT(port, 0);
        ASSERT_NE(Tarvex_Init(&link), 0);
        initialised = true;
        ASSERT_NE(Tarvex_TcpIp(&link, "127.0.0.1", std::to_string(port).c_str(), "1"), 0);
        ASSERT_NE(Tarvex_Connect(&link), 0);
    }
    void enable(const std::string& addresses) {
        for (char a : addresses) location.addressFlags[core::AddressIndexChecked(a)] = 1;
    }
    // The device-settings bytes the terminal at a holds.
    std::string settingsOf(char a) {
        std::string s;
        line.inspect(a, [&](const tarvex::sim::Terminal& t) { s.assign(t.settings.begin(), t.settings.end()); });
        return s;
    }

    ui::Dialog host;
    ui::LineList* hostTerminals = nullptr;
    core::LocationRecord location{};
    TarvexContext link{};
    bool initialised = false;
    tarvex::sim::Line line;
    std::unique_ptr<tarvex::sim::Server> server;
    std::unique_ptr<kit::ToolBoxState> state;
};

}  // namespace testsupport
