// A main window connected to an in-process simulated line over TCP loopback: the line is
// served, the link connected, and the window made on a location of its own (slot 0, a TCP/IP
// line "Test line") in the connected state. Each suite's fixture derives from it and adds the
// helpers its tests read with. Header only: the suites that use it link tarvex_host and
// tarvex_sim themselves.
#pragma once

#include "core/address.h"
#include "core/config_block.h"
#include "core/platform.h"
#include "main_window.h"
#include "modal_script.h"
#include "tarvex.h"
#include "tarvex/sim/sim.h"

#include <QString>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>

namespace testsupport {

class ConnectedWindowTest : public ::testing::Test {
protected:
    void TearDown() override {
        window.reset();
        disconnect();
        Tarvex_Done(&ctx);
        if (server) server->stop();
        if (!dir.empty()) std::filesystem::remove_all(dir);
    }

    // A fresh, empty temporary folder named after prefix, the process and the test, as dir;
    // removed again after the test.
    void makeFolder(const std::string& prefix) {
        dir = std::filesystem::temp_directory_path() /
              (prefix + std::to_string(core::ProcessId()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }

    // Serves the line, connects the link with this answer time-out (seconds) and makes the
    // main window, not shown yet, on a location with these addresses in use and, when
    // directory is not empty, that local directory.
    void connectWindow(const std::string& addresses, const char* timeout, const std::string& directory = {}) {
        server = std::make_unique<tarvex::sim::Server>(line);
        const int port = server->startTcp(0);
        ASSERT_GT(port, 0) << server->error();
        ASSERT_NE(Tarvex_Init(&ctx), 0);
        ASSERT_NE(Tarvex_TcpIp(&ctx, "127.0.0.1", std::to_string(port).c_str(), timeout), 0);
        ASSERT_NE(Tarvex_Connect(&ctx), 0);
        connected = true;

        config = std::make_unique<core::ConfigBlock>();
        std::memset(static_cast<void*>(config.get()), 0, sizeof *config);
        core::LocationRecord& rec = config->locations[0];
        rec.type = core::kTypeTcpIp;
        core::SetFieldText(rec.name, "Test line");
        if (!directory.empty()) core::SetFieldText(rec.directory, directory);
        for (char a : addresses) rec.addressFlags[core::AddressIndexChecked(a)] = 1;

        window = std::make_unique<host::MainWindow>(*config, ctx, nullptr, timing);
        window->state.current = &rec;
        window->SetConnectedState(true);
    }

    void showWindow() {
        window->show();
        waitFor([&] { return window->isVisible(); }, 2000);
    }

    void disconnect() {
        if (connected) Tarvex_Disconnect(&ctx);
        connected = false;
    }

    tarvex::sim::Line line;
    std::unique_ptr<tarvex::sim::Server> server;
    TarvexContext ctx{};
    bool connected = false;
    std::unique_ptr<core::ConfigBlock> config;
    std::unique_ptr<host::MainWindow> window;
    // A refresh pauses 50 ms, enough for a modal script to see its window, instead of 500; a
    // case may shorten the copy window's answer time-out before it connects.
    host::MainWindowTiming timing{50};
    std::filesystem::path dir;  // empty unless makeFolder() made it
};

}  // namespace testsupport

inline QString Q(const char* s) { return QString::fromLatin1(s); }

// Readable failures: the control characters of list lines shown as escapes.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) {
    QString shown = s;
    shown.replace(QLatin1Char('\r'), QLatin1String("\\r"))
        .replace(QLatin1Char('\n'), QLatin1String("\\n"))
        .replace(QLatin1Char('\v'), QLatin1String("\\v"))
        .replace(QLatin1Char('\t'), QLatin1String("\\t"));
    *os << '"' << shown.toStdString() << '"';
}
QT_END_NAMESPACE
