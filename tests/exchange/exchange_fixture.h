// A main window connected to an in-process simulated line over TCP loopback, with a location
// whose local directory is a fresh temporary folder.
#pragma once

#include "connected_window.h"
#include "connection.h"
#include "exchange.h"
#include "ui/exchange_lines.h"
#include "ui/line_list.h"
#include "ui/toggle_button.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

class ExchangeWindow : public testsupport::ConnectedWindowTest {
protected:
    void SetUp() override { makeFolder("tarvex-exchange-"); }

    // Serves the line, connects the link and opens the main window on a location with the
    // given addresses in use.
    void connect(const std::string& addresses) {
        ASSERT_NO_FATAL_FAILURE(connectWindow(addresses, "1", (dir / "").string()));
        window->directoryEdit()->setText(QString::fromStdString((dir / "").string()));
        showWindow();
    }

    ui::LineList* terminal() { return window->terminalList(); }
    ui::LineList* local() { return window->localList(); }
    QStringList terminalLines() { return terminal()->lines(); }
    QStringList localNames() {
        QStringList names;
        for (const QString& l : local()->lines()) names << l.section(QLatin1Char('\t'), 0, 0);
        return names;
    }
    QStringList history() { return window->history()->lines(); }

    void refreshTerminals() { window->command(host::kIdRefreshTerminal); }
    void refreshLocal() { window->command(host::kIdRefreshLocal); }

    void writeLocal(const std::string& name, const std::string& data) {
        std::ofstream(dir / name, std::ios::binary) << data;
    }
    std::string readLocal(const std::string& name) {
        std::ifstream in(dir / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The simulated file's bytes, or nullopt when the terminal has no such file.
    std::optional<std::string> terminalFile(char address, const std::string& name) {
        std::optional<std::string> out;
        line.inspect(address, [&](const tarvex::sim::Terminal& t) {
            auto it = t.files.find(name);
            if (it != t.files.end()) out = std::string(it->second.data.begin(), it->second.data.end());
        });
        return out;
    }
    void select(ui::LineList* list, const QString& prefix) {
        const int i = list->findPrefix(prefix);
        ASSERT_GE(i, 0) << prefix.toStdString();
        list->setSelectedLine(i);
    }
};
