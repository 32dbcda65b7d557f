// The modem tool against the simulator's Hayes modem on a pseudo-terminal, through the real link
// library (the fixture of the modem line tests).
#pragma once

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
#include <utility>
#include <vector>

using namespace dial;
using testsupport::ModalScript;

class ModemLineWindow : public ::testing::Test {
protected:
    void SetUp() override {
        tarvex::sim::Scenario::demo(line);
        std::memset(&link, 0, sizeof link);
        std::memset(&location, 0, sizeof location);
        location.type = core::kTypeModem;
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

    void openLine(DialTiming timing = {}) {
        front = std::make_unique<tarvex::sim::PtyFront>(line, options);
        std::string error;
        ASSERT_TRUE(front->start(&error)) << error;
        ports = std::make_unique<PortsFileEntry>(front->slavePath());
        ASSERT_NE(ports->number(), 0);
        ASSERT_NE(Tarvex_SetupEx(&link, ports->number(), 'A', '1', 'N'), 0);
        ASSERT_NE(Tarvex_Connect(&link), 0);
        state = std::make_unique<kit::ToolBoxState>(nullptr, link, location, 0);
        window = std::make_unique<DialWindow>(*state, timing);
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

    // Waits for "Wait for Call" on a modem that never rings, then checks the detections' pace:
    // each listens for the echo limit and the next starts no sooner than the quiet time after
    // it, within a couple of timer periods.
    void expectDetectionPace(const DialTiming& timing, int waitMs) {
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
        QTest::qWait(waitMs);

        // Split the echo calls into detections.
        const std::uint32_t apart = timing.quietBeforeDetectMs / 2;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> runs;
        for (std::size_t i = 0; i < echoes.size(); ++i) {
            if (!echoes[i].detecting) continue;
            if (i == 0 || !echoes[i - 1].detecting || echoes[i].at - echoes[i - 1].at > apart)
                runs.push_back({echoes[i].at, echoes[i].at});
            runs.back().second = echoes[i].at;
        }
        ASSERT_GE(runs.size(), 2u);
        const std::uint32_t limit = timing.echoLimitMs, quiet = timing.quietBeforeDetectMs;
        const std::uint32_t ticks = 2 * std::uint32_t(timing.callTimerMs) + 500;
        for (std::size_t i = 0; i + 1 < runs.size(); ++i) {
            // The last echo call starts at most one echo wait (about 100 ms) before the limit is up.
            EXPECT_GE(runs[i].second - runs[i].first, limit - 300) << i;
            EXPECT_LE(runs[i].second - runs[i].first, limit + 300) << i;
            EXPECT_GE(runs[i + 1].first - runs[i].second, quiet) << i;
            EXPECT_LE(runs[i + 1].first - runs[i].second, quiet + ticks) << i << ": one of the next ticks after the quiet time";
        }
        EXPECT_TRUE(window->isWaiting());
        EXPECT_EQ(window->waitLabel()->text(), "Wait for Call");
    }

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

