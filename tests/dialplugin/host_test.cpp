// The installed plug-in started from the host's ToolBox window, on a real modem line: it keeps
// its settings beside itself and shows what the modem answers.
#include "core/config_block.h"
#include "main_window.h"
#include "modal_script.h"
#include "ports_file.h"
#include "screenshot.h"
#include "tarvex.h"
#include "tarvex/sim/pty_front.h"
#include "tarvex/sim/sim.h"
#include "toolbox_window.h"
#include "ui/line_call.h"
#include "ui/line_list.h"

#include <QAbstractButton>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

// The real host window, the built plug-in and the simulated modem run together here. Control
// passes from startPlugin() into the plug-in's own window, through its command dialog and back,
// while a script of three steps answers the windows as they open.
TEST(DialDevInHost, StartedFromTheToolBoxItSendsAndStoresACommand) {
    tarvex::sim::Line line;
    tarvex::sim::Scenario::demo(line);
    tarvex::sim::PtyOptions options;
    options.modem = true;
    tarvex::sim::PtyFront front(line, options);
    std::string error;
    ASSERT_TRUE(front.start(&error)) << error;
    // The link library is set up with a port number, not a path, so the pseudo-terminal's path is
    // first entered under a number. Zero means that no number was given.
    PortsFileEntry port(front.slavePath());
    ASSERT_NE(port.number(), 0);

    TarvexContext link{};
    ASSERT_NE(Tarvex_Init(&link), 0);
    ASSERT_NE(Tarvex_SetupEx(&link, port.number(), 'A', '1', 'N'), 0);
    ASSERT_NE(Tarvex_Connect(&link), 0);

    QTemporaryDir folder;
    // The settings file is looked for in the folder of the module that ran, so a copy in a
    // temporary folder gives the test an empty start and a known place to read from.
    ASSERT_TRUE(QFile::copy(QStringLiteral(DIALDEV_PATH), folder.filePath("DialDev.so")));
    static core::ConfigBlock config{};
    const int i = core::NewLocation(config, "/tmp/");
    core::SetFieldText(config.locations[i].name, "Far depot");
    config.locations[i].type = core::kTypeModem;
    config.currentIndex = i;
    {
        // The inner block destroys both windows before the link they were given is disconnected.
        host::MainWindow main(config, link);
        main.state.current = &config.locations[i];
        host::ToolBoxWindow box(&main, &link, main.state.current, folder.path());
        ASSERT_EQ(box.modelList()->lines(), QStringList{"Modem"});
        ASSERT_EQ(box.pluginList()->count(), 1);
        box.pluginList()->setSelectedLine(0);
        box.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
        box.grab().save(testsupport::ScreenshotPath("dial-in-toolbox.png"));

        QStringList shown;
        // The steps are queued before startPlugin(), which does not return until the plug-in's
        // window is closed.
        testsupport::ModalScript script;
        script.run("Far depot", [](QWidget* w) {
            EXPECT_EQ(w->objectName(), "TOOLBOX");
            // The command is posted so that this step can return before the dialog opens and the
            // next step answers it.
            ui::dialogOf(w)->postCommand(4006);  // "Modem AT Command(1)..."
        });
        script.run("Modem", [](QWidget* w) {
            auto* d = ui::dialogOf(w);
            EXPECT_EQ(d->controlAs<QLineEdit>(2002)->text(), "AT");
            d->controlAs<QLineEdit>(2002)->setText("ATI1");
            d->command(ui::IdOk);
        });
        // The modem's answer comes while the window stays alive (the call runs off its thread):
        // read the History once the command is over.
        std::function<void()> readWhenDone;
        QPointer<ui::Dialog> tool;
        // The function starts itself again by timer until the line call is over, so it needs a
        // name declared beforehand. With the window as the timer's context, a closed window also
        // ends the polling.
        readWhenDone = [&] {
            if (!tool) return;
            if (ui::LineCallInProgress()) {
                QTimer::singleShot(10, tool, readWhenDone);
                return;
            }
            // The lines are copied before Exit is clicked, as the list goes away with the window.
            shown = tool->controlAs<ui::LineList>(1002)->lines();
            testsupport::findButton(tool, "Exit")->click();
        };
        script.run("Far depot", [&](QWidget* w) {
            tool = ui::dialogOf(w);
            QTimer::singleShot(0, tool, readWhenDone);
        });
        box.startPlugin();
        EXPECT_TRUE(script.finish());
        EXPECT_TRUE(shown.contains("Tarvex line modem")) << shown.join('|').toStdString();
        EXPECT_EQ(shown.value(0), "ATI1");
    }
    std::ifstream in(folder.filePath("DialDev.INI").toStdString());
    std::stringstream text;
    text << in.rdbuf();
    // Command 4005 has the key ATCmd0, so 4006 stores its text under ATCmd1.
    EXPECT_EQ(text.str(), "[Modem]\nATCmd1=ATI1\n") << "beside the plug-in that ran";

    Tarvex_Disconnect(&link);
    Tarvex_Done(&link);
    front.stop();
}

}  // namespace
