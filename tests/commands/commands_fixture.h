// A main window connected to an in-process simulated line over TCP loopback, its terminal list
// refreshed, and the log of every request the terminals saw (once each, without sequence
// numbers: "A 'X' [4] MAIN", "A 'k'" for an acknowledgement).
#pragma once

#include "commands.h"
#include "core/address.h"
#include "core/config_block.h"
#include "main_window.h"
#include "modal_script.h"
#include "tarvex.h"
#include "tarvex/sim/sim.h"
#include "ui/line_list.h"

#include <QAbstractButton>
#include <QApplication>

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CommandsWindow : public ::testing::Test {
protected:
    void TearDown() override {
        window.reset();
        if (connected) Tarvex_Disconnect(&ctx);
        Tarvex_Done(&ctx);
        if (server) server->stop();
    }

    // Serves the line, connects, opens the main window on a location with these addresses in
    // use and refreshes its terminal list.
    void connect(const std::string& addresses) {
        line.setLog([this](const std::string& s) {
            if (s.rfind(" > ", 0) != 0) return;
            std::lock_guard<std::mutex> lock(mutex);
            log.push_back(s.substr(3));
        });
        line.add('Y', tarvex::sim::Model::KV450);
        server = std::make_unique<tarvex::sim::Server>(line);
        const int port = server->startTcp(0);
        ASSERT_GT(port, 0) << server->error();
        ASSERT_NE(Tarvex_Init(&ctx), 0);
        ASSERT_NE(Tarvex_TcpIp(&ctx, "127.0.0.1", std::to_string(port).c_str(), "0.3"), 0);
        ASSERT_NE(Tarvex_Connect(&ctx), 0);
        connected = true;

        config = std::make_unique<core::ConfigBlock>();
        std::memset(static_cast<void*>(config.get()), 0, sizeof *config);
        core::LocationRecord& rec = config->locations[0];
        rec.type = core::kTypeTcpIp;
        core::SetFieldText(rec.name, "Test line");
        for (char a : addresses) rec.addressFlags[core::AddressIndexChecked(a)] = 1;

        window = std::make_unique<host::MainWindow>(*config, ctx);
        window->state.current = &rec;
        window->SetConnectedState(true);
        window->show();
        testsupport::waitFor([&] { return window->isVisible(); }, 2000);
        window->command(host::kIdRefreshTerminal);
        requests();
    }

    // The requests since the last call. A round trip to the spare terminal "Y" (in no
    // location) first, so that a notification sent last (an acknowledgement) has reached the log.
    std::vector<std::string> requests() {
        char buf[TARVEX_TEXT_ROOM];
        uint8_t len = 255;
        Tarvex_GetVersion(&ctx, 'Y', buf, &len);
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<std::string> out;
        for (std::size_t i = 0; i < log.size(); ++i) {
            // A request sent again (same sequence number and bytes) counts once.
            if (i > 0 && log[i] == log[i - 1]) continue;
            const std::string& r = log[i];
            const std::size_t hash = r.find(" #");
            const std::size_t after = r.find(' ', hash + 2);
            if (r.rfind("Y ", 0) != 0) out.push_back(r.substr(0, hash) + r.substr(after));
        }
        log.clear();
        return out;
    }

    ui::LineList* terminal() { return window->terminalList(); }
    QStringList history() { return window->history()->lines(); }
    // The History lines added since mark.
    QStringList historySince(int mark) { return history().mid(mark); }
    void select(const QString& prefix) {
        const int i = terminal()->findPrefix(prefix);
        ASSERT_GE(i, 0) << prefix.toStdString();
        terminal()->setSelectedLine(i);
    }

    tarvex::sim::Line line;
    std::unique_ptr<tarvex::sim::Server> server;
    TarvexContext ctx{};
    bool connected = false;
    std::unique_ptr<core::ConfigBlock> config;
    std::unique_ptr<host::MainWindow> window;
    std::mutex mutex;
    std::vector<std::string> log;
};

inline QString Q(const char* s) { return QString::fromLatin1(s); }

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) {
    QString shown = s;
    shown.replace(QLatin1Char('\r'), QLatin1String("\\r")).replace(QLatin1Char('\v'), QLatin1String("\\v"));
    *os << '"' << shown.toStdString() << '"';
}
QT_END_NAMESPACE
