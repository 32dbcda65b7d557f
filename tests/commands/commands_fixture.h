// A main window connected to an in-process simulated line over TCP loopback, its terminal list
// refreshed, and the log of every request the terminals saw (once each, without sequence
// numbers: "A 'X' [4] MAIN", "A 'k'" for an acknowledgement).
#pragma once

#include "commands.h"
#include "connected_window.h"
#include "ui/line_list.h"

#include <QAbstractButton>
#include <QApplication>

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

class CommandsWindow : public testsupport::ConnectedWindowTest {
protected:
    // Serves the line, connects, opens the main window on a location with these addresses in
    // use and refreshes its terminal list.
    void connect(const std::string& addresses) {
        line.setLog([this](const std::string& s) {
            if (s.rfind(" > ", 0) != 0) return;
            std::lock_guard<std::mutex> lock(mutex);
            log.push_back(s.substr(3));
        });
        line.add('Y', tarvex::sim::Model::KV450);
        ASSERT_NO_FATAL_FAILURE(connectWindow(addresses, "0.3"));
        showWindow();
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

    std::mutex mutex;
    std::vector<std::string> log;
};
