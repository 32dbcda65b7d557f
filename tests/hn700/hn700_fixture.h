// An HN700 terminal at A on a simulated TCP line, a host window holding the lists the plug-in
// copies, and the plug-in's Tool Box window over them.
#pragma once

#include "core/address.h"
#include "core/config_block.h"
#include "hn700_window.h"
#include "kit/toolbox_state.h"
#include "modal_script.h"
#include "tarvex.h"
#include "tarvex/sim/sim.h"
#include "ui/dialog.h"
#include "ui/history_list.h"
#include "ui/line_list.h"

#include <QAbstractButton>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

// Gives each test a connected link to a simulated terminal and a stand-alone host dialog with the
// edit and lists the plug-in works from. SetUp starts the server, connects the link and builds the
// tool box state on them, but does not open the window. A test first fills the host lists, then
// calls open(), acts on the window, and checks the history, the local folder or the terminal's
// files through the helpers. TearDown takes things apart in the opposite order, window first.
class Hn700Test : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        hostEdit = host.addEdit(1000, 0, 0, 100, 12, true);
        hostTerminals = host.addList(1004, 0, 14, 100, 100);
        // Set before any line is added, so that tests may add lines in any order.
        hostTerminals->setSorted(true);
        hostLocals = host.addList(1005, 110, 14, 100, 100);
        hostLocals->setSorted(true);
        core::SetFieldText(location.name, "Depot");
        core::SetFieldText(location.directory, localDir());
        // Ticks address A in the location, the one address that has a simulated terminal.
        location.addressFlags[core::AddressIndexChecked('A')] = 1;
        // The line owns the terminal; sim only points to it.
        sim = &line.add('A', tarvex::sim::Model::HN700, "HN700 V1.20");
        line.edit('A', [](tarvex::sim::Terminal& t) { t.applicationTakeMs = 600; });
        server = std::make_unique<tarvex::sim::Server>(line);
        // Port 0 lets the system pick a free one, and the number returned is what the link
        // connects to, so parallel runs do not collide.
        const int port = server->startTcp(0);
        ASSERT_GT(port, 0);
        // The order matters: the context is initialised, then given its TCP settings, then
        // connected. Zero means failure in each call.
        ASSERT_NE(Tarvex_Init(&link), 0);
        ASSERT_NE(Tarvex_TcpIp(&link, "127.0.0.1", std::to_string(port).c_str(), "1"), 0);
        ASSERT_NE(Tarvex_Connect(&link), 0);
        state = std::make_unique<kit::ToolBoxState>(&host, link, location, 0);
    }
    void TearDown() override {
        // The window works through the link and the state, so it goes before the link is closed.
        window.reset();
        Tarvex_Done(&link);
        // TearDown also runs when an ASSERT in SetUp failed, and then there may be no server yet.
        if (server) server->stop();
    }

    // The folder as the system spells it ("\" on Windows), ending with its separator.
    std::string localDir() const { return QDir::toNativeSeparators(dir.path() + QLatin1Char('/')).toStdString(); }
    std::string localPath(const std::string& name) const { return localDir() + name; }

    void open() {
        window = std::make_unique<hn700::Hn700Window>(*state, timing);
        window->show();
        // A failed ASSERT here ends only open(), not the test that called it.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    void writeLocal(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        // Binary mode keeps 0x0A bytes from being expanded on Windows.
        std::ofstream out(localPath(name), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    std::vector<std::uint8_t> readLocal(const std::string& name) const {
        std::ifstream in(localPath(name), std::ios::binary);
        // A missing file reads as an empty vector, the same as an empty file.
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    void putTerminalFile(const std::string& name, const std::vector<std::uint8_t>& bytes, bool inUse = false) {
        line.edit('A', [&](tarvex::sim::Terminal& t) { t.putFile(name, tarvex::sim::Bytes(bytes.begin(), bytes.end()), inUse); });
    }
    bool terminalHas(const std::string& name) {
        bool has = false;
        line.inspect('A', [&](const tarvex::sim::Terminal& t) { has = t.hasFile(name); });
        return has;
    }
    std::vector<std::uint8_t> terminalFile(const std::string& name) {
        std::vector<std::uint8_t> out;
        line.inspect('A', [&](const tarvex::sim::Terminal& t) {
            auto it = t.files.find(name);
            // The bytes are copied inside the callback, so the result does not depend on the
            // terminal afterwards. An unknown name gives an empty vector; terminalHas tells that
            // from an empty file.
            if (it != t.files.end()) out.assign(it->second.data.begin(), it->second.data.end());
        });
        return out;
    }

    // Selects the line beginning with prefix in list; false when there is none.
    static bool select(ui::LineList* list, const QString& prefix) {
        // A negative index means no match, and the selection is then left alone.
        const int i = list->findPrefix(prefix);
        if (i >= 0) list->setSelectedLine(i);
        return i >= 0;
    }
    QStringList historyLines() const { return window->history()->lines(); }
    // Expected lines are built with ui::HistoryLine, so the tests do not spell out its layout.
    static QString sent(const QString& text) { return ui::HistoryLine(QLatin1Char('S'), text); }
    static QString recv(const QString& text) { return ui::HistoryLine(QLatin1Char('R'), text); }

    // A message box step that checks the text and presses a button.
    static testsupport::ModalScript::Handler answer(const QString& text, const QString& button,
                                                    QString* seen = nullptr) {
        // The texts are captured by value because the handler runs after answer() has returned.
        // Whatever seen points to must live until then.
        return [text, button, seen](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_NE(box, nullptr);
            if (seen) *seen = box->text();
            // EXPECT, not ASSERT: with a wrong text the button is still pressed, and the box does
            // not stay open and block the test.
            EXPECT_EQ(box->text(), text);
            QAbstractButton* b = testsupport::findButton(w, button);
            ASSERT_NE(b, nullptr) << button.toStdString();
            b->click();
        };
    }

    QTemporaryDir dir;
    ui::Dialog host;
    QLineEdit* hostEdit = nullptr;
    ui::LineList* hostTerminals = nullptr;
    ui::LineList* hostLocals = nullptr;
    core::LocationRecord location{};
    TarvexContext link{};
    tarvex::sim::Line line;
    tarvex::sim::Terminal* sim = nullptr;
    // Declared after line, so it is destroyed before the line it serves.
    std::unique_ptr<tarvex::sim::Server> server;
    std::unique_ptr<kit::ToolBoxState> state;
    // No pause after a transfer: the tests look at the lists straight away.
    hn700::Hn700Timing timing{0, 60000, 160000};
    // Declared last, so it is destroyed before the state and timing it was built with.
    std::unique_ptr<hn700::Hn700Window> window;
};
