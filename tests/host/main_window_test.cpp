/*
 * Drives a MainWindow through command ids, button clicks and key presses, then checks its
 * controls, its History and its state record. The fixture initialises a link, builds the window on
 * that link and a zeroed configuration, and waits until the window is exposed before a test body
 * starts. Tests imitate a connection by calling SetConnectedState or by setting link.lineOpen.
 * Message boxes run modally, so their answers must be queued in a ModalScript before the command
 * that opens them. The last part checks the numbered texts and the baud codes without a window.
 */
#include "main_window.h"
#include "modal_script.h"
#include "ui/line_list.h"
#include "ui/toggle_button.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace host;

namespace {

class MainWindowTest : public testing::Test {
protected:
    void SetUp() override {
        // Tarvex_Init returns 0 on failure. It comes first because the window is built on the link
        // it fills in.
        ASSERT_NE(Tarvex_Init(&link), 0);
        window = std::make_unique<MainWindow>(config, link);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void TearDown() override {
        // The window goes before Tarvex_Done, the reverse of SetUp, so that it never outlives the
        // link it was given.
        window.reset();
        Tarvex_Done(&link);
    }

    core::ConfigBlock config{};
    TarvexContext link{};
    std::unique_ptr<MainWindow> window;
};

TEST_F(MainWindowTest, OpensDisconnectedWithEveryControl) {
    MainWindow& w = *window;
    EXPECT_EQ(w.windowTitle(), "Welcome");
    EXPECT_EQ(w.objectName(), "TARVEXMANAGER");
    // A null text marks a control whose caption is not checked; a control with a text must also
    // turn out to be a button.
    struct Control { int id; const char* text; bool enabled; } controls[] = {
        {1000, nullptr, false}, {1001, "...", false}, {1002, "M", false}, {1003, "M", false},
        {1004, nullptr, false}, {1005, nullptr, false}, {1006, "->", false}, {1007, "<-", false},
        {1008, "Refresh", false}, {1009, "Delete", false}, {1010, "Refresh", false},
        {1011, "Delete", false}, {1012, nullptr, true}, {1013, nullptr, false},
        {1014, "Run...", false}, {1015, "Reset...", false}, {1016, "Polling...", false},
        {1017, "ToolBox...", false}, {1018, "Connect...", true}, {1019, "Disconnect", false},
        {1020, "Exit", true}};
    for (const auto& c : controls) {
        QWidget* ctl = w.control(c.id);
        ASSERT_NE(ctl, nullptr) << c.id;
        EXPECT_EQ(ctl->isEnabled(), c.enabled) << c.id;
        if (c.text) {
            auto* b = qobject_cast<QAbstractButton*>(ctl);
            ASSERT_NE(b, nullptr) << c.id;
            EXPECT_EQ(b->text(), c.text) << c.id;
            // A button without an accessible name is judged by its caption. Control 1001 needs a
            // name of its own, since "..." would tell a screen reader nothing.
            EXPECT_EQ(b->accessibleName().isEmpty() ? b->text() : b->accessibleName(),
                      c.id == 1001 ? QString("Choose the local directory") : QString(c.text));
        }
    }
    EXPECT_TRUE(w.directoryEdit()->isReadOnly());
    EXPECT_EQ(w.toggle(1002)->size(), QSize(24, 16));
    EXPECT_EQ(w.toggle(1003)->size(), QSize(24, 16));
    EXPECT_FALSE(w.state.connected);
    EXPECT_EQ(w.state.busy, 0);
    EXPECT_EQ(w.state.current, nullptr);

    ASSERT_EQ(w.commandList()->count(), 1);
    EXPECT_EQ(w.commandList()->text(0), "Set date and time...");
    EXPECT_EQ(w.commandList()->lineData(0), kCommandSetDateTime);
    EXPECT_TRUE(w.commandList()->isGreyed());

    EXPECT_TRUE(w.keepAliveTimer().isActive());
    EXPECT_EQ(w.keepAliveTimer().interval(), 120000);
    EXPECT_EQ(w.focusWidget(), w.button(kIdConnect));

    // Every list holds whole lines.
    for (ui::LineList* l : {w.terminalList(), w.localList(), w.commandList(), w.history()})
        EXPECT_EQ(l->clientHeight() % l->lineHeight(), 0) << ui::Dialog::controlId(l);
    // The panel rectangle spans both lists: it starts at the top left of the terminal list and
    // ends at the bottom right of the local one.
    EXPECT_EQ(w.state.panelRect.topLeft(), w.state.terminalRect.topLeft());
    EXPECT_EQ(w.state.panelRect.bottomRight(), w.state.localRect.bottomRight());
    EXPECT_EQ(w.state.columnWidth, w.terminalList()->contentsRect().width());
}

TEST_F(MainWindowTest, FrameOffersNoCloseMaximizeOrResize) {
    MainWindow& w = *window;
    const Qt::WindowFlags f = w.windowFlags();
    EXPECT_FALSE(f & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(f & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(f & Qt::WindowMinimizeButtonHint);
    // Equal minimum and maximum sizes are what keep the user from resizing the window.
    EXPECT_EQ(w.minimumSize(), w.maximumSize());
    w.close();
    QApplication::processEvents();
    EXPECT_TRUE(w.isVisible());
}

TEST_F(MainWindowTest, SetConnectedStateSwitchesControls) {
    MainWindow& w = *window;
    w.SetConnectedState(true);
    for (int id = 1000; id <= 1017; ++id) EXPECT_TRUE(w.control(id)->isEnabled()) << id;
    EXPECT_FALSE(w.control(kIdConnect)->isEnabled());
    EXPECT_TRUE(w.control(kIdDisconnect)->isEnabled());
    EXPECT_TRUE(w.control(kIdExit)->isEnabled());
    EXPECT_FALSE(w.commandList()->isGreyed());
    EXPECT_TRUE(w.state.connected);
    w.SetConnectedState(false);
    EXPECT_FALSE(w.control(1005)->isEnabled());
    // Disconnecting does not disable the command list as it does control 1005: the list stays
    // enabled and only turns grey.
    EXPECT_TRUE(w.control(kIdCommandList)->isEnabled());
    EXPECT_TRUE(w.commandList()->isGreyed());
}

TEST_F(MainWindowTest, EscapeDoesNothing) {
    MainWindow& w = *window;
    testsupport::ModalScript script;  // no window may open
    QTest::keyClick(&w, Qt::Key_Escape);
    // The key goes to a child as well as to the window, because a focused child sees it first and
    // may pass it on to its parent.
    QTest::keyClick(w.commandList(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.state.busy, 0);
}

TEST_F(MainWindowTest, ExitWhileDisconnectedEndsWithoutQuestion) {
    MainWindow& w = *window;
    testsupport::ModalScript script;
    w.button(kIdExit)->click();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.result(), kIdExit);
    EXPECT_EQ(w.state.busy, 0);
    EXPECT_EQ(w.state.activity & 1u, 1u);
    EXPECT_EQ(script.unexpected(), 0);
}

TEST_F(MainWindowTest, ExitWhileConnectedAsksSure) {
    MainWindow& w = *window;
    // Setting the flag by hand is enough to make Exit ask; SetConnectedState is not called here.
    link.lineOpen = 1;
    {
        testsupport::ModalScript script;
        script.run("Exit", [](QWidget* box) {
            EXPECT_NE(box->findChild<QObject*>(), nullptr);
            auto* no = testsupport::findButton(box, "No");
            ASSERT_NE(no, nullptr);
            EXPECT_TRUE(qobject_cast<QPushButton*>(no)->isDefault());  // No is the default
            QTest::keyClick(box, Qt::Key_Return);
        });
        w.command(kIdExit);
        EXPECT_TRUE(script.finish());
    }
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(link.lineOpen, 1);  // still connected
    EXPECT_EQ(w.state.busy, 0);
    {
        testsupport::ModalScript script;
        script.press("Exit", "Yes");
        w.command(kIdExit);
        EXPECT_TRUE(script.finish());
    }
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(link.lineOpen, 0);  // Tarvex_Disconnect ran
    EXPECT_EQ(w.state.busy, 0);
}

TEST_F(MainWindowTest, HistoryKeeps1024LinesAndShowsTheNewest) {
    MainWindow& w = *window;
    for (int i = 0; i <= 1024; ++i) w.RecordInfo(QString::number(i));
    ui::LineList* h = w.history();
    ASSERT_EQ(h->count(), 1024);
    EXPECT_EQ(h->text(0), "I1");
    EXPECT_EQ(h->text(1023), "I1024");
    EXPECT_EQ(h->currentLine(), 1023);
    EXPECT_EQ(h->selectedLine(), -1);  // the History never shows a selection
    EXPECT_EQ(h->topLine(), 1024 - h->visibleLines());
}

TEST_F(MainWindowTest, RecordHistoryLines) {
    MainWindow& w = *window;
    struct Case {
        // An absent sent or received text adds no line. The status adds a closing "R" line when it
        // has a text: 6 gives "R<YES>" and 130 gives "R<TIMEOUT>", while 0 adds nothing. 257 must
        // add nothing either, although its low byte is 1.
        std::optional<QString> sent, received;
        int status;
        QStringList lines;
    } cases[] = {
        {QString("Run PROG"), std::nullopt, 6, {"SRun PROG", "R<YES>"}},
        {QString("Reset A"), QString("KV410"), 130, {"SReset A", "RKV410", "R<TIMEOUT>"}},
        {QString("Polling"), std::nullopt, 0, {"SPolling"}},
        {std::nullopt, std::nullopt, 257, {}},  // the host counts exact codes only
        {std::nullopt, std::nullopt, 128, {"R<ERROR>"}},
    };
    for (const auto& c : cases) {
        w.clearHistory();
        w.RecordHistory(c.sent, c.received, c.status);
        EXPECT_EQ(w.history()->lines(), c.lines) << c.status;
    }
    w.clearHistory();
    // A null pointer for the received text counts as absent: there is no bare "R" line before
    // "R<ACK>".
    w.RecordHistory("Delete A:\\X.DAT", nullptr, 4);
    EXPECT_EQ(w.history()->lines(), (QStringList{"SDelete A:\\X.DAT", "R<ACK>"}));
}

TEST_F(MainWindowTest, DeleteKeyInHistoryEmptiesIt) {
    MainWindow& w = *window;
    // Qt gives no keyboard focus to a disabled widget, and the Delete key works on the History
    // only while that has the focus, so the controls are enabled first.
    w.SetConnectedState(true);
    w.RecordInfo("one");
    w.RecordInfo("two");
    w.history()->setFocus();
    QTest::keyClick(w.history(), Qt::Key_Delete);
    EXPECT_EQ(w.history()->count(), 2);  // posted, not inline
    EXPECT_TRUE(testsupport::waitFor([&] { return w.history()->count() == 0; }, 2000));

    // Typed characters do nothing; Delete elsewhere leaves the History alone.
    w.RecordInfo("three");
    QTest::keyClicks(w.history(), "th");
    w.button(kIdRun)->setFocus();
    // Posts the delete command directly while Run has the focus. The line stays, so the command
    // itself must look at the focus, not just the key handling.
    w.postCommand(kCmdDeleteKey);
    QApplication::processEvents();
    EXPECT_EQ(w.history()->count(), 1);
}

TEST_F(MainWindowTest, BusyScopeRaisesAndLowers) {
    MainState& s = window->state;
    s.activity = 0b100;
    {
        // Scopes nest by counting: two live scopes make busy 2, and leaving the block brings it
        // back to 0.
        BusyScope a(s);
        BusyScope b(s);
        EXPECT_EQ(s.busy, 2);
    }
    EXPECT_EQ(s.busy, 0);
    // Bit 0 is added and the bit set beforehand is kept: 0b100 becomes 0b101.
    EXPECT_EQ(s.activity, 0b101u);
}

}  // namespace

#include "string_table.h"

namespace {

TEST(StringTable, TextsByNumber) {
    // Numbers without a text, such as 0 and 146, give an empty string instead of failing.
    struct Case { int id; const char* text; } cases[] = {
        {4, "Set date and time..."}, {100, "Jan"}, {111, "Dec"}, {112, "300 bps"},
        {120, "57600 bps"}, {124, "<OK>"}, {133, "<ERROR>"}, {135, "<TIMEOUT>"},
        {136, "<STOPPED>"}, {138, "Run "}, {147, "Sure ?"}, {148, "Exit"},
        {150, "Name exists already, use another name, Please!"}, {167, "?:\\Terminal"},
        {168, " of "}, {173, "Abort ?"}, {146, ""}, {0, ""}};
    for (const auto& c : cases) EXPECT_EQ(host::HostText(c.id), c.text) << c.id;
    EXPECT_EQ(host::BaudText('2'), "300 bps");
    EXPECT_EQ(host::BaudText('7'), "9600 bps");
    // The codes run on as hexadecimal digits from '2', which goes with text 112. 'A' is 10, so it
    // lies 8 further on, at text 120, "57600 bps". '1' lies below the first code and gives an
    // empty text.
    EXPECT_EQ(host::BaudText('A'), "57600 bps");
    EXPECT_EQ(host::BaudText('1'), "");
}

}  // namespace
