// The built plug-in started by the real host: ToolBox..., the HN700 cell, a refresh inside the
// plug-in, Exit; afterwards the library is unmapped and the host shows (and can still read)
// every line and the directory the plug-in left.
#include "core/address.h"
#include "core/config_block.h"
#include "main_window.h"
#include "modal_script.h"
#include "tarvex.h"
#include "tarvex/sim/sim.h"
#include "toolbox_reader.h"
#include "toolbox_window.h"
#include "ui/line_list.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "loaded_library.h"

#include <gtest/gtest.h>

namespace {

// Runs the complete round trip between host and plug-in as one chain of scripted windows. The test
// builds a program folder, connects a link to a simulated terminal and starts the main window,
// whose event loop opens the tool box. The steps then follow the windows in turn: tool box,
// plug-in, refresh, plug-in again, tool box, main window. What the plug-in showed before Exit is
// kept in plugInLines and compared with the host once the loop has ended.
bool Mapped(const QString& folder) { return testsupport::LibraryOfFolderLoaded(folder); }

TEST(Hn700Host, HostStartsThePluginAndKeepsWhatItLeft) {
    // A program folder of its own: VornaConv beside it, the plug-in in its ToolBox folder.
    QTemporaryDir program, local;
    ASSERT_TRUE(QDir(program.path()).mkdir("ToolBox"));
    const QString pluginFolder = program.filePath("ToolBox");
    ASSERT_TRUE(QFile::copy(QStringLiteral(HN700_PLUGIN_FILE), pluginFolder + "/" + QFileInfo(QStringLiteral(HN700_PLUGIN_FILE)).fileName()));
    // The loader looks for the library by its soname, so the copy takes that name whatever the
    // built file is called.
    ASSERT_TRUE(QFile::copy(QStringLiteral(VORNACONV_FILE), program.filePath(QStringLiteral(VORNACONV_SONAME))));
    // This setting outlives the test's objects, so it is reset at the end, before the temporary
    // folder disappears.
    host::SetPluginFolder(pluginFolder);

    tarvex::sim::Line line;
    line.add('A', tarvex::sim::Model::HN700, "HN700 V1.20").putFile("DATA.TXT", std::string_view("hello"));
    tarvex::sim::Server server(line);
    const int port = server.startTcp(0);
    ASSERT_GT(port, 0);
    TarvexContext link{};
    ASSERT_NE(Tarvex_Init(&link), 0);
    ASSERT_NE(Tarvex_TcpIp(&link, "127.0.0.1", std::to_string(port).c_str(), "1"), 0);
    ASSERT_NE(Tarvex_Connect(&link), 0);

    core::ConfigBlock config{};
    // The added separator is part of the directory and must come back unchanged in the host's
    // edit.
    const std::string dir = local.path().toStdString() + "/";
    const int i = core::NewLocation(config, dir.c_str());
    core::SetFieldText(config.locations[i].name, "Plant");
    config.locations[i].addressFlags[core::AddressIndexChecked('A')] = 1;
    config.currentIndex = i;
    auto window = std::make_unique<host::MainWindow>(config, link);
    // The state points into config, so config must outlive the window.
    window->state.current = &config.locations[i];
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // A line that the terminal would not report itself, so that the copy into the plug-in and its
    // replacement by the refresh can be told apart.
    window->terminalList()->addLine(QStringLiteral("A:\\\rOLD"));

    QStringList plugInLines;
    testsupport::ModalScript script;
    script.run("ToolBox", [&](QWidget* w) {
        auto* box = qobject_cast<host::ToolBoxWindow*>(w);
        ASSERT_NE(box, nullptr);
        ASSERT_GT(box->pluginList()->count(), 0);
        box->pluginList()->setSelectedLine(0);
        // Posted, not called, so that this step returns before the plug-in's window opens and the
        // next step takes over.
        box->postCommand(ui::IdOk);
    });
    script.run("Plant", [&](QWidget* w) {
        EXPECT_EQ(w->objectName(), "TOOLBOX");
        auto* d = qobject_cast<ui::Dialog*>(w);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->controlAs<ui::LineList>(1004)->lines(), (QStringList{"A:\\\rOLD"}));
        d->postCommand(1008);  // terminal refresh inside the plug-in
    });
    // Nothing is pressed: the refresh window closes by itself, but it still needs its step in the
    // sequence.
    script.run("Refresh...", [](QWidget*) {});
    script.run("Plant", [&](QWidget* w) {
        auto* d = qobject_cast<ui::Dialog*>(w);
        ASSERT_NE(d, nullptr);
        // Taken just before Exit, while the plug-in's list still exists.
        plugInLines = d->controlAs<ui::LineList>(1004)->lines();
        testsupport::findButton(w, "Exit")->click();
    });
    script.run("ToolBox", [&](QWidget* w) {
        // Control is back in the tool box, so the plug-in has returned and its library must no
        // longer be mapped.
        EXPECT_FALSE(Mapped(pluginFolder));
        // Read after the unload: texts left in the host must not live in the library.
        QString all = window->terminalList()->lines().join(QLatin1Char('|'));
        all += window->controlAs<QLineEdit>(1000)->text();
        EXPECT_FALSE(all.isEmpty());
        w->close();
    });
    // Ends the main window's loop, which lets exec() below return.
    script.run("Welcome", [&](QWidget*) { window->endDialog(host::kIdExit); });
    // exec() blocks, so the command is queued first and runs as soon as the loop starts.
    QTimer::singleShot(0, window.get(), [&] { window->command(host::kIdToolBox); });
    window->exec();
    EXPECT_TRUE(script.finish(15000));
    // One line for the terminal and one for DATA.TXT; the ASSERT also protects the index below.
    ASSERT_EQ(plugInLines.size(), 2);
    EXPECT_TRUE(plugInLines[0].startsWith(QStringLiteral("A:\\\rHN700")));
    EXPECT_EQ(window->terminalList()->lines(), plugInLines);
    EXPECT_EQ(window->controlAs<QLineEdit>(1000)->text().toStdString(), dir);
    // The window goes first because it uses the link and config, then the link is closed, and the
    // server stops last.
    window.reset();
    host::SetPluginFolder({});
    Tarvex_Done(&link);
    server.stop();
}

}  // namespace
