// A main window connected to an in-process simulated line over TCP loopback, with a location
// whose local directory is a fresh temporary folder.
#pragma once

#include "core/address.h"
#include "core/config_block.h"
#include "connection.h"
#include "exchange.h"
#include "main_window.h"
#include "modal_script.h"
#include "tarvex.h"
#include "tarvex/sim/sim.h"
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
#include <memory>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

class ExchangeWindow : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("tarvex-exchange-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }

    void TearDown() override {
        window.reset();
        if (connected) Tarvex_Disconnect(&ctx);
        Tarvex_Done(&ctx);
        if (server) server->stop();
        fs::remove_all(dir);
    }

    // Serves the line, connects the link and opens the main window on a location with the
    // given addresses in use.
    void connect(const std::string& addresses) {
        server = std::make_unique<tarvex::sim::Server>(line);
        const int port = server->startTcp(0);
        ASSERT_GT(port, 0) << server->error();
        ASSERT_NE(Tarvex_Init(&ctx), 0);
        ASSERT_NE(Tarvex_TcpIp(&ctx, "127.0.0.1", std::to_string(port).c_str(), "1"), 0);
        ASSERT_NE(Tarvex_Connect(&ctx), 0);
        connected = true;

        config = std::make_unique<core::ConfigBlock>();
        std::memset(config.get(), 0, sizeof *config);
        core::LocationRecord& rec = config->locations[0];
        rec.type = core::kTypeTcpIp;
        core::SetFieldText(rec.name, "Test line");
        core::SetFieldText(rec.directory, dir.string() + "/");
        for (char a : addresses) rec.addressFlags[core::AddressIndexChecked(a)] = 1;

        window = std::make_unique<host::MainWindow>(*config, ctx);
        window->state.current = &rec;
        window->SetConnectedState(true);
        window->directoryEdit()->setText(QString::fromStdString(dir.string() + "/"));
        window->show();
        testsupport::waitFor([&] { return window->isVisible(); }, 2000);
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

    tarvex::sim::Line line;
    std::unique_ptr<tarvex::sim::Server> server;
    TarvexContext ctx{};
    bool connected = false;
    std::unique_ptr<core::ConfigBlock> config;
    std::unique_ptr<host::MainWindow> window;
    fs::path dir;
};

inline QString Q(const char* s) { return QString::fromLatin1(s); }

// Readable failures: control characters shown as escapes.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) {
    QString shown = s;
    shown.replace(QLatin1Char('\r'), QLatin1String("\\r")).replace(QLatin1Char('\v'), QLatin1String("\\v"))
        .replace(QLatin1Char('\t'), QLatin1String("\\t"));
    *os << '"' << shown.toStdString() << '"';
}
QT_END_NAMESPACE
