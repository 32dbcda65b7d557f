// The modem tool against the simulator's Hayes modem on a pseudo-terminal, through the real link
// library: what the modem answers reaches the History, and an incoming call is picked up.
#include "core/config_block.h"
#include "dial/dial_window.h"
#include "kit/toolbox_state.h"
#include "modal_script.h"
#include "ports_file.h"
#include "tarvex.h"
#include "tarvex/sim/pty_front.h"
#include "tarvex/sim/sim.h"
#include "ui/block_pacer.h"
#include "ui/line_list.h"

#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstring>

using namespace dial;
using testsupport::ModalScript;

namespace {

class ModemLineWindow : public ::testing::Test {
protected:
    void SetUp() override {
        tarvex::sim::Scenario::demo(line);
        std::memset(&link, 0, sizeof link);
        std::memset(&location, 0, sizeof location);
        core::SetFieldText(location.name, "Far depot");
        ASSERT_NE(Tarvex_Init(&link), 0);
        options.modem = true;
        options.modemOptions.ringInterval = std::chrono::milliseconds(400);
    }
    void TearDown() override {
        window.reset();
        Tarvex_Disconnect(&link);
        Tarvex_Done(&link);
        if (front) front->stop();
    }

    void openLine() {
        front = std::make_unique<tarvex::sim::PtyFront>(line, options);
        std::string error;
        ASSERT_TRUE(front->start(&error)) << error;
        ports = std::make_unique<PortsFileEntry>(front->slavePath());
        ASSERT_NE(ports->number(), 0);
        ASSERT_NE(Tarvex_SetupEx(&link, ports->number(), 'A', '1', 'N'), 0);
        ASSERT_NE(Tarvex_Connect(&link), 0);
        state = std::make_unique<kit::ToolBoxState>(nullptr, link, location, 0);
        window = std::make_unique<DialWindow>(*state);
        window->setModulePath(dir.filePath("DialDev.so").toStdString());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    void confirm(int id, const QString& text = {}) {
        ModalScript script;
        script.run("Modem", [&](QWidget* w) {
            auto* dialog = ui::dialogOf(w);
            if (!text.isNull()) dialog->controlAs<QLineEdit>(2002)->setText(text);
            dialog->command(ui::IdOk);
        });
        window->command(id);
        EXPECT_TRUE(script.finish());
    }
    QStringList history() const { return window->history()->lines(); }

    QTemporaryDir dir;
    tarvex::sim::Line line;
    tarvex::sim::PtyOptions options;
    std::unique_ptr<tarvex::sim::PtyFront> front;
    std::unique_ptr<PortsFileEntry> ports;
    TarvexContext link;
    core::LocationRecord location;
    std::unique_ptr<kit::ToolBoxState> state;
    std::unique_ptr<DialWindow> window;
};

TEST_F(ModemLineWindow, InitializeAndATCommandShowTheModemsLines) {
    openLine();
    confirm(4002);
    const QStringList afterInit = history();
    EXPECT_TRUE(afterInit.contains("ATE1V1X4Q0&C1&D2 S7=255 S0=0")) << afterInit.join('|').toStdString();
    EXPECT_EQ(afterInit.last(), "OK") << afterInit.join('|').toStdString();

    window->history()->clearLines();
    confirm(4006, "ATI1");  // two lines back: the modem's name, then OK
    const QStringList lines = history();
    ASSERT_GE(lines.size(), 3) << lines.join('|').toStdString();
    EXPECT_EQ(lines.first(), "ATI1") << "the command as sent comes first";
    EXPECT_TRUE(lines.contains("Tarvex line modem")) << lines.join('|').toStdString();
    EXPECT_EQ(lines.last(), "OK");
    for (const QString& l : lines) EXPECT_FALSE(l.isEmpty()) << lines.join('|').toStdString();
}

TEST_F(ModemLineWindow, IncomingCallIsPickedUp) {
    options.ringAfterMs = 3000;
    openLine();
    confirm(4002);
    window->command(4000);
    ASSERT_TRUE(window->isWaiting());
    EXPECT_TRUE(history().contains("ATS0=2"));

    ModalScript script;
    script.press("Notification", "OK");
    EXPECT_TRUE(script.finish(25000)) << history().join('|').toStdString();
    EXPECT_FALSE(window->isWaiting());
    EXPECT_FALSE(window->waitLabel()->isVisible());
    const QStringList lines = history();
    EXPECT_TRUE(lines.contains("RING")) << lines.join('|').toStdString();
    bool connected = false;
    for (const QString& l : lines) connected = connected || l.startsWith("CONNECT");
    EXPECT_TRUE(connected) << lines.join('|').toStdString();

    // The call is up: the terminals answer through it.
    char buf[TARVEX_TEXT_ROOM] = {};
    uint8_t len = TARVEX_TEXT_ROOM - 1;
    EXPECT_EQ(Tarvex_GetVersion(&link, 'A', buf, &len), TARVEX_OK);
}

// Real time: a modem that never rings. Each detection reads for 5000 ms and the next starts no
// sooner than 2000 ms after it ended.
TEST_F(ModemLineWindow, DetectionOnASilentLineKeepsItsPace) {
    openLine();
    struct Echo { std::uint32_t at; bool detecting; };
    std::vector<Echo> echoes;
    ModemLink real = TarvexModemLink(link);
    ModemLink recorded = real;
    recorded.echo = [&, real](char* buf, int size) {
        echoes.push_back({ui::TickCount(), window->waitLabel()->text() == "Detecting..."});
        return real.echo(buf, size);
    };
    window->setModemLink(recorded);
    window->command(4000);
    ASSERT_TRUE(window->isWaiting());
    // The window's own timer runs the detections.
    QTest::qWait(16500);

    // Split the echo calls into detections.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> runs;
    for (std::size_t i = 0; i < echoes.size(); ++i) {
        if (!echoes[i].detecting) continue;
        if (i == 0 || !echoes[i - 1].detecting || echoes[i].at - echoes[i - 1].at > 1000)
            runs.push_back({echoes[i].at, echoes[i].at});
        runs.back().second = echoes[i].at;
    }
    ASSERT_GE(runs.size(), 2u);
    for (std::size_t i = 0; i + 1 < runs.size(); ++i) {
        // The last echo call starts at most one echo wait (about 100 ms) before the 5000 ms are up.
        EXPECT_GE(runs[i].second - runs[i].first, 4700u) << i;
        EXPECT_LE(runs[i].second - runs[i].first, 5300u) << i;
        EXPECT_GE(runs[i + 1].first - runs[i].second, 2000u) << i;
        EXPECT_LE(runs[i + 1].first - runs[i].second, 4500u) << i << ": one of the next ticks after 2000 ms";
    }
    EXPECT_TRUE(window->isWaiting());
    EXPECT_EQ(window->waitLabel()->text(), "Wait for Call");
}

}  // namespace
