// The three built plug-ins in the host's ToolBox window: the models they declare, their cells,
// and starting one, which opens its own Tool Box window with its commands.
#include "core/config_block.h"
#include "main_window.h"
#include "modal_script.h"
#include "tarvex.h"
#include "toolbox_reader.h"
#include "toolbox_window.h"
#include "ui/line_list.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Works through the windows in the order a user would: pick a model, read its one plug-in, start
// it, look at its commands and leave with Exit. The plug-ins are copied to an empty temporary
// folder first, so the lists cannot pick up anything else that lies in the build folder.
TEST(HostToolBox, ListsTheModelsAndStartsEachPlugin) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    for (const char* n : {"Kv410Dev" TOOLBOX_PLUGIN_SUFFIX, "Kv450Dev" TOOLBOX_PLUGIN_SUFFIX, "Kv480Dev" TOOLBOX_PLUGIN_SUFFIX})
        ASSERT_TRUE(QFile::copy(QStringLiteral(TOOLBOX_DIR "/") + n, folder.filePath(n))) << n;

    TarvexContext link{};
    ASSERT_NE(Tarvex_Init(&link), 0);
    core::ConfigBlock config{};
    const int i = core::NewLocation(config, "/tmp/");
    // The script below uses this location name when it is set up for the plug-in's window.
    core::SetFieldText(config.locations[i].name, "Plant");
    config.currentIndex = i;
    {
        // The windows live in this inner block because both were given link; they are gone before
        // Tarvex_Done is called on it.
        host::MainWindow main(config, link);
        // Points into config, which is declared outside the block and so outlives both windows.
        main.state.current = &config.locations[i];
        main.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
        host::ToolBoxWindow box(&main, &link, main.state.current, folder.path());
        box.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
        EXPECT_EQ(box.modelList()->lines(), QStringList({"KV410", "KV450", "KV480"}));

        // The rows follow the order of the model list, since m indexes both. The doubled ampersand
        // is part of the text and is compared as it stands.
        struct {
            const char* description;
            QStringList commands;
        } cases[] = {
            {"Device && Record Struct Config", {"Config device...", "Define Record Structure..."}},
            {"Device && UPS Battery Config", {"Config device...", "Turn off UPS battery"}},
            {"Device Config", {"Config device..."}},
        };
        for (int m = 0; m < 3; ++m) {
            box.modelList()->setSelectedLine(m);
            box.modelSelected();
            ASSERT_EQ(box.pluginList()->count(), 1) << m;
            const host::PluginCandidate c = host::ReadCandidate(box.pluginList()->text(0));
            EXPECT_TRUE(c.isPlugin);
            EXPECT_EQ(c.description, cases[m].description);
            EXPECT_EQ(c.icon.size(), QSize(32, 32));

            // Set up before startPlugin(), because the plug-in's window opens during that call and
            // is closed by the Exit command sent from the script.
            testsupport::ModalScript script;
            QStringList seen;
            script.run("Plant", [&](QWidget* w) {
                auto* d = qobject_cast<ui::Dialog*>(w);
                ASSERT_NE(d, nullptr);
                // Deep copies: the plug-in's literal texts go away with the library.
                if (auto* cmds = d->controlAs<ui::LineList>(1012)) {
                    for (const QString& t : cmds->lines()) seen << QString::fromUtf8(t.toUtf8());
                }
                d->command(1020);  // "Exit"
            });
            box.pluginList()->setSelectedLine(0);
            box.startPlugin();
            EXPECT_TRUE(script.finish());
            EXPECT_EQ(seen, cases[m].commands) << m;
        }
    }
    Tarvex_Done(&link);
}

}  // namespace
