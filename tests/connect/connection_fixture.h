// A main window on a configuration of its own and a line served by the in-process simulator.
// Connecting goes through the real Connect dialog, answered by the modal script.
#pragma once

#include "connection.h"
#include "core/address.h"
#include "core/config_block.h"
#include "main_window.h"
#include "modal_script.h"
#include "screenshot.h"
#include "tarvex.h"
#include "tarvex/sim/sim.h"
#include "ui/line_list.h"
#include "ui/refresh_dialog.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

class ConnectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(Tarvex_Init(&link), 0);
    }
    void TearDown() override {
        window.reset();
        if (link.lineOpen) Tarvex_Disconnect(&link);
        Tarvex_Done(&link);
        if (server) server->stop();
    }

    // Slot 0: a location of this type named name, using the given addresses.
    core::LocationRecord& location(const char* name, uint8_t type, const std::string& addresses) {
        const int i = core::NewLocation(config, "/tmp/");
        core::LocationRecord& r = config.locations[i];
        core::SetFieldText(r.name, name);
        r.type = type;
        for (int a = 0; a < 32; ++a) r.addressFlags[a] = 0;
        for (char a : addresses) r.addressFlags[core::AddressIndexChecked(a)] = 1;
        config.currentIndex = i;
        return r;
    }

    // Serves the line over TCP; returns the port.
    int serveTcp() {
        server = std::make_unique<tarvex::sim::Server>(line);
        const int port = server->startTcp(0);
        EXPECT_GT(port, 0) << server->error();
        return port;
    }

    void openWindow() {
        // Long enough for the modal script to see every refresh and modem window before it closes.
        host::MainWindowTiming timing;
        timing.refreshStartWaitMs = 50;
        timing.modem = {50, 100};
        timing.autoBaudShowResultMs = 100;
        window = std::make_unique<host::MainWindow>(config, link, nullptr, timing);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    // "Connect..." answered with OK on the location that is selected. refreshes: how many
    // "Refresh..." dialogs follow a successful connect; extra: steps of the script before them.
    void connectThroughDialog(int refreshes, testsupport::ModalScript* extra = nullptr) {
        testsupport::ModalScript own;
        testsupport::ModalScript& script = extra ? *extra : own;
        script.press("Connect...", "OK");
        expectRefreshes(script, refreshes);
        window->command(host::kIdConnect);
        EXPECT_TRUE(script.finish());
        EXPECT_EQ(script.unexpected(), 0);
    }

    // "Connect..." answered with OK on a location whose line does not open: the message that
    // follows, captioned "Connect", is read and closed. extra: steps before that message.
    // picture: when given, the message is drawn under that name into the screenshot folder.
    QString failedConnectMessage(testsupport::ModalScript* extra = nullptr, const char* picture = nullptr) {
        std::optional<testsupport::ModalScript> own;
        if (!extra) own.emplace().press("Connect...", "OK");
        testsupport::ModalScript& script = extra ? *extra : *own;
        QString text;
        script.run("Connect", [&text, picture](QWidget* w) {
            if (auto* box = qobject_cast<QMessageBox*>(w)) text = box->text();
            if (picture) w->grab().save(testsupport::ScreenshotPath(QLatin1String(picture)));
            testsupport::findButton(w, "OK")->click();
        });
        window->command(host::kIdConnect);
        EXPECT_TRUE(script.finish(20000));
        EXPECT_EQ(script.unexpected(), 0);
        return text;
    }

    static void expectRefreshes(testsupport::ModalScript& script, int n) {
        for (int i = 0; i < n; ++i) script.run("Refresh...", [](QWidget*) {});  // they close themselves
    }

    bool enabled(int id) { return window->control(id)->isEnabled(); }

    void expectDisconnectedLook() {
        host::MainWindow& w = *window;
        EXPECT_EQ(w.windowTitle(), "Welcome");
        EXPECT_EQ(w.history()->count(), 0);
        EXPECT_EQ(w.terminalList()->count(), 0);
        EXPECT_EQ(w.localList()->count(), 0);
        EXPECT_TRUE(w.directoryEdit()->text().isEmpty());
        EXPECT_EQ(w.state.current, nullptr);
        EXPECT_FALSE(w.state.connected);
        EXPECT_EQ(link.lineOpen, 0);
        EXPECT_TRUE(enabled(host::kIdConnect));
        EXPECT_FALSE(enabled(host::kIdDisconnect));
        EXPECT_FALSE(enabled(host::kIdPolling));
        EXPECT_TRUE(enabled(host::kIdExit));
    }

    void expectConnectedLook(const char* name) {
        host::MainWindow& w = *window;
        EXPECT_EQ(w.windowTitle(), name);
        ASSERT_GE(w.history()->count(), 2);
        EXPECT_EQ(w.history()->text(0), "SConnect");
        EXPECT_EQ(w.history()->text(1), "R<ACK>");
        EXPECT_NE(w.state.current, nullptr);
        EXPECT_TRUE(w.state.connected);
        EXPECT_NE(link.lineOpen, 0);
        EXPECT_FALSE(enabled(host::kIdConnect));
        for (int id : {host::kIdDisconnect, host::kIdPolling, host::kIdRun, host::kIdRefreshTerminal,
                       host::kIdHistory, host::kIdDirectory})
            EXPECT_TRUE(enabled(id)) << id;
        EXPECT_EQ(w.directoryEdit()->text(), "/tmp/");
    }

    core::ConfigBlock config{};
    TarvexContext link{};
    tarvex::sim::Line line;
    std::unique_ptr<tarvex::sim::Server> server;
    std::unique_ptr<host::MainWindow> window;
};
