// Draws the ToolBox window into build/screenshots/ (docs/screenshots/toolbox-window.png is a
// copy) and checks that the cells show what the plug-ins declare.
#include "screenshot.h"
#include "toolbox_fixture.h"

#include <QImage>

namespace {

TEST_F(ToolBoxTest, Screenshot) {
    install({"TbAlpha", "TbBeta"});
    openMainWindow();
    auto box = toolBox();
    box->show();
    box->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box.get()));
    box->pluginList()->setFocus();
    box->pluginList()->setCurrentLine(0);
    QTest::qWait(20);
    const QImage img = box->grab().toImage();
    ASSERT_TRUE(img.save(testsupport::ScreenshotPath("toolbox-window.png")));
    // The two cells are drawn side by side, each with its icon (the icon's dark blue).
    const QColor iconBlue("#2f5f9f");
    for (int cell = 0; cell < 2; ++cell) {
        const QPoint at = box->pluginList()->viewport()->mapTo(box.get(),
            box->pluginList()->visualRect(box->pluginList()->model()->index(cell, 0)).topLeft() + QPoint(24 + 3, 8 + 20));
        EXPECT_EQ(QColor(img.pixel(at)), iconBlue) << cell;
    }
}

}  // namespace
