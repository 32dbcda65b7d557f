// The manager's own connect sequence on a direct line and on a modem line: the simulator on a
// pseudo-terminal, the real main window, the real Connect, Refresh, Auto Baud Rate Setting and
// Modem dialogs.
#include "core/config_block.h"
#include "main_window.h"
#include "modal_script.h"
#include "shared_ports.h"
#include "tarvex.h"
#include "tarvex/sim/pty_front.h"
#include "tarvex/sim/sim.h"
#include "ui/line_list.h"

#include <QTest>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

using namespace host;

namespace {

class HostSerial : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(Tarvex_Init(&link), 0); }
    void TearDown() override {
        window.reset();
        if (link.lineOpen) Tarvex_Disconnect(&link);
        Tarvex_Done(&link);
        if (front) front->stop();
    }

    core::LocationRecord& location(const char* name, uint8_t type, int port, const std::string& addresses) {
        const int i = core::NewLocation(config, "/tmp/");
        core::LocationRecord& r = config.locations[i];
        core::SetFieldText(r.name, name);
        r.type = type;
        r.comm.port = uint8_t(port);
        for (int a = 0; a < 32; ++a) r.addressFlags[a] = 0;
        for (char a : addresses) r.addressFlags[a - 'A'] = 1;
        config.currentIndex = i;
        return r;
    }
    void serve(const tarvex::sim::PtyOptions& options, int port) {
        tarvex::sim::Scenario::demo(line);
        front = std::make_unique<tarvex::sim::PtyFront>(line, options);
        std::string err;
        ASSERT_TRUE(front->start(&err)) << err;
        ports = std::make_unique<tarvex::test::SharedPortsEntry>(port, front->slavePath());
    }
    void openWindow() {
        window = std::make_unique<MainWindow>(config, link);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    std::string listedVersion(char letter) {
        const int i = window->terminalList()->findPrefix(QString(QLatin1Char(letter)) + ":\\\r");
        return i < 0 ? std::string("-") : window->terminalList()->text(i).mid(4).toStdString();
    }

    core::ConfigBlock config{};
    TarvexContext link{};
    tarvex::sim::Line line;
    std::unique_ptr<tarvex::sim::PtyFront> front;
    std::unique_ptr<tarvex::test::SharedPortsEntry> ports;
    std::unique_ptr<MainWindow> window;
};

// The terminal at B listens at 19200; the location wants 9600 with auto rate on. Right after the
// connect the refresh finds B silent, the auto-rate dialog finds it at 19200 and moves it to 9600.
TEST_F(HostSerial, ADirectLineWithAutoRateBringsATerminalToTheLocationsRate) {
    tarvex::sim::PtyOptions options;
    options.terminalRates['B'] = {19200, 1, 'N'};
    options.log = [](const std::string& s) { fprintf(stderr, "%s\n", s.c_str()); };
    serve(options, 120);
    line.setLog([](const std::string& s) { fprintf(stderr, "%s\n", s.c_str()); });
    core::LocationRecord& r = location("Shop floor", core::kTypeDirect, 120, "B");
    r.autoRate = 1;
    openWindow();

    testsupport::ModalScript script;
    script.press("Connect...", "OK");
    script.run("Refresh...", [](QWidget*) {});
    script.run("Refresh...", [](QWidget*) {});
    script.run("Auto Baud Rate Setting", [](QWidget*) {});  // closes itself once B is moved
    script.run("Refresh...", [](QWidget*) {});              // the refresh, on top again
    window->command(kIdConnect);
    EXPECT_TRUE(script.finish(30000));
    EXPECT_EQ(script.unexpected(), 0);
    EXPECT_NE(int(link.lineOpen), 0);
    EXPECT_NE(int(link.ackPause), 0);
    EXPECT_EQ(front->terminalRate('B'), (tarvex::sim::LineRate{9600, 1, 'N'}));
    EXPECT_EQ(listedVersion('B'), "KV450 V2.10");
}

TEST_F(HostSerial, AModemLocationDialsTalksAndHangsUp) {
    tarvex::sim::PtyOptions options;
    options.modem = true;
    options.modemOptions.dialTime = std::chrono::milliseconds(300);
    serve(options, 121);
    core::LocationRecord& r = location("Depot by phone", core::kTypeModem, 121, "BC");
    core::SetFieldText(r.call, "5551234");
    r.comm.baud = 'A';
    openWindow();

    // The Modem... dialog dials on the thread it runs on and closes itself, too soon for the
    // script to see; the line it leaves open is what counts.
    testsupport::ModalScript script;
    script.press("Connect...", "OK");
    script.run("Refresh...", [](QWidget*) {});
    script.run("Refresh...", [](QWidget*) {});
    window->command(kIdConnect);
    EXPECT_TRUE(script.finish(30000));
    EXPECT_EQ(script.unexpected(), 0);
    EXPECT_EQ(listedVersion('B'), "KV450 V2.10");
    EXPECT_EQ(listedVersion('C'), "KV480 V1.05");

    const auto t0 = std::chrono::steady_clock::now();
    window->command(kIdDisconnect);  // Modem... hangs up with "~~~+++~~~ATH0" first
    EXPECT_EQ(int(link.lineOpen), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::seconds(3)) << "the hang-up's pauses ran";
}

}  // namespace
