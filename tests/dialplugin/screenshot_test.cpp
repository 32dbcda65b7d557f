// Draws the modem tool's windows into build/screenshots/ so that they can be looked at;
// docs/screenshots/ keeps copies. Each drawing must show its own controls.
#include "core/config_block.h"
#include "dial/dial_window.h"
#include "dial/modem_dialog.h"
#include "dial/modem_history.h"
#include "dial/notification_dialog.h"
#include "kit/toolbox_state.h"
#include "screenshot.h"
#include "ui/line_list.h"

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstring>

using namespace dial;

namespace {

// Waits until the window is on screen and then runs the event loop 50 ms more, so that pending
// paint events are done before the grab. The checks are EXPECT because ASSERT cannot be used in a
// function that returns a value.
QImage Render(QWidget& w, const char* name) {
    w.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
    QTest::qWait(50);
    const QImage img = w.grab().toImage();
    EXPECT_TRUE(img.save(testsupport::ScreenshotPath(QLatin1String(name))));
    return img;
}

using testsupport::Colours;

TEST(DialScreens, ToolBoxWindowWhileWaiting) {
    TarvexContext link{};
    core::LocationRecord location{};
    core::SetFieldText(location.name, "Far depot");
    kit::ToolBoxState state(nullptr, link, location, 0);
    DialWindow window(state);
    // An empty link takes the place of the one that would talk to the line, which is not connected
    // here.
    window.setModemLink({});
    AddHistoryLines(window.history(), "ATE1V1X4Q0&C1&D2 S7=255 S0=0\r\nOK\r\nATS0=2\r\nATS0=2\r\nOK\r\n");
    // The label is shown by hand instead of running command 4000, so the picture has the look of a
    // wait without one in force.
    window.waitLabel()->show();
    window.commandList()->setSelectedLine(3);
    window.commandList()->setFocus();
    const QImage img = Render(window, "dial-toolbox.png");
    // A window drawn blank would have just a few colours and fail here.
    EXPECT_GT(Colours(img), 20);
    // Both lists sit inside the window.
    EXPECT_TRUE(window.rect().contains(window.history()->geometry()));
    EXPECT_TRUE(window.rect().contains(window.commandList()->geometry()));
}

TEST(DialScreens, ModemDialogAndNotification) {
    QTemporaryDir dir;
    // The temporary folder holds no settings file, so the edit must show the default text of
    // command 4002.
    ModemCommandRequest request;
    request.command = 4002;
    request.modulePath = dir.filePath("DialDev.so").toStdString();
    ModemDialog dialog(request);
    EXPECT_EQ(dialog.controlAs<QLineEdit>(2002)->text(), "ATE1V1X4Q0&C1&D2 S7=255 S0=0");
    const QImage img = Render(dialog, "dial-modem-dialog.png");
    EXPECT_GT(Colours(img), 10);
    EXPECT_TRUE(dialog.rect().contains(dialog.controlAs<QLineEdit>(2002)->geometry()));

    NotificationDialog note;
    EXPECT_GT(Colours(Render(note, "dial-notification.png")), 5);
}

}  // namespace
