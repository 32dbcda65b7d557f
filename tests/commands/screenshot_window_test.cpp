// Draws the three dialogs of the terminal commands into build/screenshots/ (docs/screenshots/
// holds copies), and checks what the pictures must show.
#include "commands_fixture.h"

#include "date_time_dialog.h"
#include "reset_dialog.h"
#include "run_program_dialog.h"
#include "screenshot.h"

#include <QImage>
#include <QPixmap>
#include <QTest>

namespace {

// Shows the widget, waits until it is on the screen, and grabs it with its child widgets. The
// image saved under name is the one returned, so the checks look at the same pixels as the
// picture.
QImage Render(QWidget& w, const QString& name) {
    w.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
    const QImage img = w.grab().toImage();
    img.save(testsupport::ScreenshotPath(name));
    return img;
}

// Pixels of the highlight colour inside the widget's rectangle.
int HighlightPixels(const QImage& img, QWidget& dialog, QWidget* child) {
    // The image starts at the dialog's top left corner, so the child's corner is mapped into the
    // dialog's coordinates first. Those coordinates then serve as pixel positions, which holds at
    // a device pixel ratio of 1.
    const QRect r(child->mapTo(&dialog, QPoint(0, 0)), child->size());
    const QColor hl = child->palette().color(QPalette::Active, QPalette::Highlight);
    int n = 0;
    // QRect::bottom() and right() name the last row and column inside the rectangle, hence <= in
    // both loops.
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (img.pixelColor(x, y) == hl) ++n;
    return n;
}

}  // namespace

TEST(CommandsScreenshot, RunProgram) {
    host::RunRequest request;
    request.letter = 'A';
    host::RunProgramDialog d(nullptr, request,
                             {Q("A:\\\rKV450 V2.10"), Q("A:\\DATA.TXT\v12"), Q("A:\\MAIN.EXE\v1200"),
                              Q("A:\\TOOL.Exe\v300")});
    const QImage img = Render(d, QStringLiteral("run-program.png"));
    EXPECT_EQ(d.windowTitle(), Q("Run program of A..."));
    auto* list = d.controlAs<ui::LineList>(host::RunProgramDialog::kIdPrograms);
    // Four lines go in and three entries come out: "Terminal" and the two programs. DATA.TXT is
    // left out, and the mixed case of ".Exe" does not matter.
    EXPECT_EQ(list->count(), 3);
    EXPECT_GT(HighlightPixels(img, d, list), 0);  // "Terminal" shows selected
}

TEST(CommandsScreenshot, Reset) {
    bool currentOnly = true;
    host::ResetDialog d(nullptr, currentOnly);
    const QImage img = Render(d, QStringLiteral("reset.png"));
    EXPECT_FALSE(img.isNull());
    EXPECT_EQ(img.size(), d.size());
}

TEST(CommandsScreenshot, SetDateAndTime) {
    ops::ClockSetting setting;
    // A fixed clock keeps the picture the same from run to run.
    host::DateTimeDialog d(nullptr, setting, true,
                           [] { return QDateTime(QDate(2006, 3, 9), QTime(14, 5, 7)); });
    ui::LineList* day = d.valueList(host::DateTimeDialog::kIdDay);
    const QImage unfocused = Render(d, QStringLiteral("set-date-time.png"));
    // No list has the focus: none shows its value highlighted.
    for (int id : {3000, 3001, 3002, 3003, 3004, 3005})
        EXPECT_EQ(HighlightPixels(unfocused, d, d.valueList(id)), 0) << id;

    // A widget has the focus only while its window is active, so without this wait hasFocus()
    // below could stay false.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    day->setFocus();
    ASSERT_TRUE(testsupport::waitFor([&] { return day->hasFocus(); }, 2000));
    const QImage focused = Render(d, QStringLiteral("set-date-time-day-focused.png"));
    EXPECT_GT(HighlightPixels(focused, d, day), 0);
    EXPECT_EQ(HighlightPixels(focused, d, d.valueList(host::DateTimeDialog::kIdYear)), 0);
}

TEST_F(CommandsWindow, ScreenshotHistoryAfterTheCommands) {
    line.add('A', tarvex::sim::Model::KV450).putFile("MAIN.EXE", std::string(64, 'm'));
    line.add('C', tarvex::sim::Model::KV410);
    connect("AC");
    select(Q("A:\\MAIN.EXE"));
    // The script must be ready before the command, which does not return until the modal dialog is
    // closed.
    testsupport::ModalScript script;
    script.press(Q("Run program of A..."), Q("OK"));
    window->command(host::kIdRun);
    ASSERT_TRUE(script.finish());
    select(Q("C:\\\r"));
    window->command(host::kIdRun);  // a KV410: "Not supported"
    const QImage img = Render(*window, QStringLiteral("main-window-commands.png"));
    // The first two lines belong to the run on A, the third to the one on C. No "S" line stands
    // between them, so nothing was logged as sent to C.
    EXPECT_EQ(history().mid(history().size() - 3),
              (QStringList{Q("SRun A:\\Terminal"), Q("R<ACK>"), Q("INot supported")}));
    EXPECT_FALSE(img.isNull());
}
