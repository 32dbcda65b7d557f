// A main window with a location and a plug-in folder made of the test plug-ins.
#pragma once

#include "core/address.h"
#include "core/config_block.h"
#include "main_window.h"
#include "modal_script.h"
#include "tarvex.h"
#include "toolbox_reader.h"
#include "toolbox_window.h"
#include "ui/line_list.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

// A plug-in's file name: its name and the system's suffix (".so", ".dll").
inline QString Lib(const char* name) { return QString(name) + QStringLiteral(TOOLBOX_PLUGIN_SUFFIX); }

// Each test starts with an initialised link, one named current location and an empty plug-in
// folder. It then calls install(), openMainWindow() and toolBox() in that order, because the
// ToolBox window reads the folder as it is built.
class ToolBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        ASSERT_NE(Tarvex_Init(&link), 0);
        const int i = core::NewLocation(config, "/tmp/");
        core::SetFieldText(config.locations[i].name, "Plant");
        config.currentIndex = i;
        host::SetPluginFolder(folder.path());
    }
    void TearDown() override {
        // The window goes first: its state points into config, and it was built on the link that
        // is closed below.
        window.reset();
        host::SetPluginFolder({});
        Tarvex_Done(&link);
    }

    // Copies test plug-ins (names without their suffix) into the folder.
    void install(std::initializer_list<const char*> names) {
        for (const char* n : names) {
            const QString from = QStringLiteral(TOOLBOX_PLUGIN_DIR "/") + Lib(n);
            // QFile::copy does not overwrite, so installing the same name twice in one test fails
            // here.
            ASSERT_TRUE(QFile::copy(from, path(n))) << n;
        }
    }
    QString path(const char* name) const { return folder.filePath(Lib(name)); }

    void openMainWindow() {
        window = std::make_unique<host::MainWindow>(config, link);
        window->state.current = &config.locations[config.currentIndex];
        window->show();
        // A failed ASSERT leaves this helper only; the calling test runs on.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    std::unique_ptr<host::ToolBoxWindow> toolBox() {
        // Needs openMainWindow() first, because window is dereferenced here.
        return std::make_unique<host::ToolBoxWindow>(window.get(), &link, window->state.current,
                                                     folder.path());
    }

    QTemporaryDir folder;
    core::ConfigBlock config{};
    TarvexContext link{};
    std::unique_ptr<host::MainWindow> window;
};
