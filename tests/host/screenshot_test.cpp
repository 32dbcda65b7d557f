// Draws the main window as it opens and as it looks with History lines, into
// build/screenshots/. docs/screenshots/main-window.png is a copy of the first.
#include "main_window.h"
#include "screenshot.h"
#include "ui/line_list.h"

#include <QImage>
#include <QPixmap>
#include <QTest>

#include <gtest/gtest.h>

namespace {

QImage render(host::MainWindow& w, const QString& name) {
    const QImage img = w.grab().toImage();
    img.save(testsupport::ScreenshotPath(name));
    return img;
}

TEST(Screenshot, MainWindow) {
    core::ConfigBlock config{};
    TarvexContext link{};
    Tarvex_Init(&link);
    host::MainWindow w(config, link);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const QImage start = render(w, "main-window.png");
    ASSERT_FALSE(start.isNull());
    EXPECT_EQ(start.size(), w.size());

    w.SetConnectedState(true);
    w.RecordHistory(QString("Run DEMO.EXE"), std::nullopt, 6);
    w.RecordHistory(QString("Reset A"), std::nullopt, 4);
    w.RecordInfo("Set date and time... of B");
    const QImage busy = render(w, "main-window-history.png");
    EXPECT_NE(start, busy);  // the History and the enabled buttons show
    Tarvex_Done(&link);
}

}  // namespace
