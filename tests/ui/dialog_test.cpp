/*
 * Exercises dialogs, message boxes, the toggle button and the window helpers on real windows with
 * simulated keys and clicks. Most tests use one small dialog that records each command id it
 * receives, so routing is checked by comparing lists of ids. Calls that block, such as exec() and
 * MessageBox, need their answer arranged beforehand, either as a posted command or through a
 * ModalScript that acts while the window is up.
 */
#include "modal_script.h"
#include "ui/dialog.h"
#include "ui/line_list.h"
#include "ui/message_box.h"
#include "ui/toggle_button.h"
#include "ui/window_routines.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

using namespace ui;

namespace {

// Replaces the handling of commands with a record of their ids. Only id 99 ends the dialog, with
// result 42, so Enter, Escape and the close box leave it open and can be counted one after
// another.
class Probe : public Dialog {
public:
    Probe() {
        setFixedSizeDlu(200, 100);
        addButton(3001, "Go", 10, 10, 40, 14);
        addEdit(3002, 10, 30, 80, 12);
        addList(3003, 100, 10, 90, 60);
    }
    void command(int id) override {
        ids.push_back(id);
        if (id == 99) endDialog(42);
    }
    int paints = 0;
    std::vector<int> ids;

protected:
    void firstPaint() override { ++paints; }
};

TEST(Dialog, ControlsByIdAndCommandRouting) {
    Probe d;
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    ASSERT_NE(d.controlAs<QPushButton>(3001), nullptr);
    ASSERT_NE(d.controlAs<QLineEdit>(3002), nullptr);
    ASSERT_NE(d.controlAs<LineList>(3003), nullptr);
    EXPECT_EQ(d.control(4000), nullptr);
    EXPECT_EQ(Dialog::controlId(d.control(3002)), 3002);

    d.controlAs<QPushButton>(3001)->click();
    // Enter and Escape arrive as 1 and 2 wherever the focus is, a button included.
    d.control(3001)->setFocus();
    QTest::keyClick(d.control(3001), Qt::Key_Return);
    d.control(3002)->setFocus();
    QTest::keyClick(d.control(3002), Qt::Key_Enter, Qt::KeypadModifier);
    QTest::keyClick(d.control(3003), Qt::Key_Escape);
    d.close();  // the close box is Cancel too, and the window decides
    // In order: the click gives 3001, Return on the focused button gives 1 and not 3001, keypad
    // Enter in the edit gives 1, and Escape and close() give 2 each.
    EXPECT_EQ(d.ids, (std::vector<int>{3001, 1, 1, 2, 2}));
    EXPECT_TRUE(d.isVisible());
}

TEST(Dialog, PostedCommandsRunLaterAndFirstPaintOnce) {
    Probe d;
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    EXPECT_TRUE(testsupport::waitFor([&] { return d.paints == 1; }, 2000));
    // Two more paints are forced, and the wait leaves time for a second firstPaint() to arrive if
    // it were not limited to one.
    d.update();
    d.repaint();
    QTest::qWait(300);
    EXPECT_EQ(d.paints, 1);

    d.ids.clear();
    d.postCommand(7);
    d.postCommand(8);
    EXPECT_TRUE(d.ids.empty());
    QApplication::processEvents();
    EXPECT_EQ(d.ids, (std::vector<int>{7, 8}));

    // Posted before exec() because exec() blocks; the command is delivered once its event loop
    // runs and ends it with 42.
    d.postCommand(99);
    EXPECT_EQ(d.exec(), 42);
}

TEST(Dialog, DialogUnitsFollowTheFont) {
    Probe d;
    const QSize b = d.baseUnits();
    ASSERT_GT(b.width(), 0);
    ASSERT_GT(b.height(), 0);
    // A dialog unit is a quarter of the base width and an eighth of the base height, and adding
    // half the divisor rounds to nearest. With a base height of 13, 100 units give (1300 + 4) / 8
    // = 163 pixels.
    EXPECT_EQ(d.size(), QSize((200 * b.width() + 2) / 4, (100 * b.height() + 4) / 8));
    EXPECT_EQ(d.control(3001)->geometry(), d.dluRect(10, 10, 40, 14));
    EXPECT_EQ(d.dluRect(4, 8, 4, 8), QRect(b.width(), b.height(), b.width(), b.height()));
    QFont big = d.font();
    big.setPointSize(big.pointSize() * 2);
    d.setFont(big);
    EXPECT_GT(d.baseUnits().height(), b.height());
}

TEST(CentreInWorkArea, CentresWithoutTheWorkAreaOrigin) {
    Probe d;
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    CentreInWorkArea(&d);
    const QRect W = d.screen()->availableGeometry();
    const QRect R = d.frameGeometry();
    // Only the sizes enter the expected corner, not W's own position. A 400 by 300 frame in a 1920
    // by 1040 work area belongs at (760, 370), wherever that area starts.
    EXPECT_EQ(R.topLeft(), QPoint((W.width() - R.width()) / 2, (W.height() - R.height()) / 2));
    EXPECT_EQ(R.size(), d.frameGeometry().size());
}

TEST(RestoreMainWindow, ShowsAMinimisedMainWindow) {
    Probe main;
    SetMainWindow(&main);
    main.showMinimized();
    QApplication::processEvents();
    RestoreMainWindow();
    QApplication::processEvents();
    EXPECT_FALSE(main.isMinimized());
    // The registered window is a local of this test, so the pointer is cleared before it goes out
    // of scope.
    SetMainWindow(nullptr);
    RestoreMainWindow();  // no main window: nothing to do
}

// The default button is counted from 1 in the order of the set's name, so 2 means Cancel for
// OkCancel and No for YesNo.
TEST(MessageBox, AnswersAndDefaults) {
    struct Case {
        Buttons buttons;
        int defaultButton;
        const char* press;  // nullptr: Enter takes the default
        int answer;
    } cases[] = {
        {Buttons::Ok, 1, "OK", IdOk},
        {Buttons::OkCancel, 2, "OK", IdOk},
        {Buttons::OkCancel, 2, nullptr, IdCancel},  // "Deleting..." asks with Cancel as default
        {Buttons::OkCancel, 1, nullptr, IdOk},
        {Buttons::YesNo, 2, "Yes", IdYes},
        {Buttons::YesNo, 2, nullptr, IdNo},
        {Buttons::YesNo, 1, nullptr, IdYes},
        {Buttons::YesNoCancel, 3, "No", IdNo},
    };
    for (const auto& c : cases) {
        testsupport::ModalScript script;
        QString text;
        script.run("Question", [&](QWidget* box) {
            // The text is copied while the box is open, since its label can no longer be read
            // after MessageBox returns. The object name is the one Qt gives the label of a message
            // box.
            text = box->findChild<QLabel*>("qt_msgbox_label") ? box->findChild<QLabel*>("qt_msgbox_label")->text() : QString();
            if (c.press)
                testsupport::findButton(box, c.press)->click();
            else
                QTest::keyClick(box, Qt::Key_Return);
        });
        EXPECT_EQ(MessageBox(nullptr, "A:\\FILE.TXT", "Question", c.buttons, Icon::Question, c.defaultButton),
                  c.answer)
            << static_cast<int>(c.buttons) << " " << c.defaultButton;
        EXPECT_EQ(text, "A:\\FILE.TXT");
    }
    // Escape is Cancel where there is one, else the last button.
    testsupport::ModalScript script;
    script.run("Q", [](QWidget* box) { QTest::keyClick(box, Qt::Key_Escape); });
    // OK is the default here, so the answer shows that Escape does not simply take the default
    // button.
    EXPECT_EQ(MessageBox(nullptr, "t", "Q", Buttons::OkCancel, Icon::Warning, 1), IdCancel);
}

TEST(ModalScript, UnexpectedWindowIsClosedAndCounted) {
    int unexpected = 0;
    {
        // A window nobody expects must not hang the test: it is closed at once.
        testsupport::ModalScript script;
        Probe d;
        d.setWindowTitle("Surprise");
        testing::TestPartResultArray failures;
        {
            // The script reports an unexpected window as a test failure. That failure is caught
            // here and counted, so this test passes only if exactly one was raised.
            testing::ScopedFakeTestPartResultReporter reporter(
                testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
            // Probe does not end on command 2, so this result comes from the script closing the
            // window.
            EXPECT_EQ(d.exec(), 2);
            unexpected = script.unexpected();
        }
        EXPECT_EQ(failures.size(), 1);
    }
    EXPECT_EQ(unexpected, 1);
}

TEST(ToggleButton, FrameFollowsPressedState) {
    ToggleButton b("M");
    b.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&b));
    EXPECT_EQ(b.size(), QSize(24, 16));
    QImage up = b.grab().toImage();
    EXPECT_EQ(up.pixelColor(0, 0), QColor(Qt::white));
    EXPECT_EQ(up.pixelColor(23, 15), QColor(Qt::black));
    EXPECT_EQ(up.pixelColor(1, 1), QColor(192, 192, 192));
    EXPECT_EQ(up.pixelColor(22, 14), QColor(128, 128, 128));
    b.setDown(true);
    QImage down = b.grab().toImage();
    EXPECT_EQ(down.pixelColor(0, 0), QColor(Qt::black));
    EXPECT_EQ(down.pixelColor(23, 0), QColor(Qt::black));
    // The picture follows the caption, and AND keeps the face where the picture is white.
    b.setDown(false);
    b.setText("S");
    // Both pictures show the button raised, so the caption alone makes the difference; that is why
    // setDown(false) comes first.
    EXPECT_NE(b.grab().toImage(), up);
    EXPECT_EQ(b.grab().toImage().pixelColor(3, 8), b.palette().color(QPalette::Button));
}

}  // namespace
