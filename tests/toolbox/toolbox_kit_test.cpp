// The kit's Tool Box window and routines, linked straight into the test, against the
// in-process simulator where they talk to terminals.
#include "ui/record_text.h"
#include "kit/list_kit.h"
#include "kit/toolbox_entry.h"
#include "kit/toolbox_window.h"
#include "modal_script.h"
#include "plugin_line.h"
#include "screenshot.h"

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using tarvex::sim::Model;

// Records the plug-in commands it is asked to run.
class RecordingWindow : public kit::ToolBoxWindow {
public:
    // The two command lines fix the indexes the tests look for in ran: 0 is "Config device..." and
    // 1 is "Second".
    explicit RecordingWindow(kit::ToolBoxState& s)
        : kit::ToolBoxWindow(s, {QStringLiteral("Config device..."), QStringLiteral("Second")}) {}
    std::vector<int> ran;

protected:
    void runCommand(int i) override { ran.push_back(i); }
};

// Each test starts from the inherited host, link, location and state, with four lines already in
// the host's terminal list. The window is not opened by SetUp, so a test can change the location's
// name, connect terminals or enable addresses first and call open() afterwards.
class KitTest : public testsupport::PluginLineTest {
protected:
    void SetUp() override {
        PluginLineTest::SetUp();
        host.setObjectName("host");
        for (const char* l : {"A:\\\rKV450 V1.0", "A:\\DATA.TXT\vU120", "A:\\LOG.TXT\v5", "B:\\\r"})
            hostTerminals->addLine(l);
    }
    void TearDown() override {
        // The window was built on a reference to *state, so it is destroyed before the base
        // fixture takes its own objects down.
        window.reset();
        PluginLineTest::TearDown();
    }

    // Calling this again replaces the earlier window with a fresh one. A failed ASSERT in here
    // leaves only this helper, not the test that called it.
    void open() {
        window = std::make_unique<RecordingWindow>(*state);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    // Terminals at these addresses on a TCP line, connected.
    void connectLine(const std::string& addresses) {
        // One simulated terminal is added for each character, so "AB0D" gives four. They have to
        // be on the line before serveAndConnect().
        for (char a : addresses) line.add(a, Model::KV450);
        serveAndConnect();
    }

    std::unique_ptr<RecordingWindow> window;
};

// The Location dialog stores the name as single-byte text; the Tool Box shows the same name.
TEST_F(KitTest, CaptionReadsTheNameAsTheLocationDialogStoredIt) {
    // The u-umlaut tells the encodings apart: it is one byte in single-byte text and two in UTF-8,
    // so a caption decoded the wrong way would differ from the original string.
    core::SetFieldText(location.name, ui::ToRecordText(QString::fromUtf8("Hafen S\u00fcd")));
    open();
    EXPECT_EQ(window->windowTitle(), QString::fromUtf8("Hafen S\u00fcd"));
}

TEST_F(KitTest, OpensWithTheHostTerminalsAndNothingSelected) {
    open();
    RecordingWindow& w = *window;
    EXPECT_EQ(w.windowTitle(), "Plant");
    EXPECT_EQ(w.objectName(), "TOOLBOX");
    EXPECT_EQ(w.terminalList()->lines(), host.controlAs<ui::LineList>(1004)->lines());
    EXPECT_EQ(w.commandList()->lines(), QStringList({"Config device...", "Second"}));
    EXPECT_EQ(w.history()->count(), 0);
    for (ui::LineList* l : {w.terminalList(), w.commandList(), w.history()}) {
        EXPECT_EQ(l->selectedLine(), -1);
        EXPECT_EQ(l->clientHeight() % l->lineHeight(), 0);  // whole lines
    }
    // The state has to point at this window's own lists, because routines such as
    // SendDeviceSettings are given only the state and still write to the History the user sees.
    EXPECT_EQ(state->terminalList, w.terminalList());
    EXPECT_EQ(state->historyList, w.history());
    EXPECT_EQ(w.minimumSize(), w.maximumSize());  // not resized
    EXPECT_FALSE(w.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(w.windowIcon().isNull());  // icon 101
}

TEST_F(KitTest, EscapeLeavesTheWindowOpenExitAndTheCloseBoxEndIt) {
    open();
    QTest::keyClick(window.get(), Qt::Key_Escape);
    // The wait lets any queued work run first; without it the window could still be visible merely
    // because a close had not been handled yet.
    QTest::qWait(20);
    EXPECT_TRUE(window->isVisible());

    // A result of 7 is planted because an untouched dialog already reports 0. Only a close that
    // really sets the result can bring it back to 0.
    window->setResult(7);
    window->controlAs<QPushButton>(kit::kIdExit)->click();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->result(), 0);

    open();
    window->setResult(7);
    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->result(), 0);
}

TEST_F(KitTest, DeleteEmptiesTheHistoryOnlyWhenItHasTheFocus) {
    open();
    // Status 4 without an answer logs two lines per exchange, the sent text and R<ACK>, so three
    // exchanges make the 6 lines counted below.
    for (int i = 0; i < 3; ++i) kit::LogExchange(window->history(), QString("line %1").arg(i), std::nullopt, 4, 1024);
    ASSERT_EQ(window->history()->count(), 6);

    window->terminalList()->setFocus();
    QTest::keyClick(window->terminalList(), Qt::Key_Delete);
    QTest::qWait(20);
    EXPECT_EQ(window->history()->count(), 6);

    window->history()->setFocus();
    // Ordinary keys must leave the lines alone even with the focus here, which shows that the
    // Delete key itself does the clearing.
    QTest::keyClicks(window->history(), "abc");
    QTest::qWait(20);
    EXPECT_EQ(window->history()->count(), 6);
    QTest::keyClick(window->history(), Qt::Key_Delete);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->history()->count() == 0; }, 1000));
}

// The status is reduced to its low byte before it is named: 257 is 256 + 1 and logs as 1, R<OK>,
// while 130 + 256 * 3 = 898 logs as 130, R<TIMEOUT>. Low bytes 0 and 10 add no status line. An
// answer, when there is one, comes between the sent line and the status line.
TEST_F(KitTest, LogExchangeCountsOnlyTheLowByteOfTheStatus) {
    open();
    struct Case {
        int status;
        bool received;
        QStringList lines;
    } cases[] = {
        {0, false, {"Ssent"}},
        {10, false, {"Ssent"}},
        {257, false, {"Ssent", "R<OK>"}},
        {4, true, {"Ssent", "Ranswer", "R<ACK>"}},
        {130 + 256 * 3, false, {"Ssent", "R<TIMEOUT>"}},
    };
    for (const Case& c : cases) {
        window->history()->clearLines();
        kit::LogExchange(window->history(), QStringLiteral("sent"),
                         c.received ? std::optional<QString>("answer") : std::nullopt, c.status, 1024);
        EXPECT_EQ(window->history()->lines(), c.lines) << c.status;
    }
}

TEST_F(KitTest, AFullHistoryDropsItsFirstLineAndShowsTheNewest) {
    open();
    ui::LineList* h = window->history();
    // Lines I0 to I1023 fill the list exactly to its limit of 1024 without dropping any.
    for (int i = 0; i < 1024; ++i) kit::AddListLine(h, QString("I%1").arg(i), 1024, true);
    // Status 0 and no answer add a single line, so exactly one old line, I0, has to go. With a
    // status that is logged, two would go and the check for I1 at the top would fail.
    kit::LogExchange(h, QStringLiteral("newest"), std::nullopt, 0, kit::kHistoryCap);
    EXPECT_EQ(h->count(), 1024);
    EXPECT_EQ(h->text(0), "I1");
    EXPECT_EQ(h->text(1023), "Snewest");
    EXPECT_EQ(h->currentLine(), 1023);
    // The last line sits at the bottom of the view: the top line is the count less the lines that
    // fit, for example 1014 if 10 fit.
    EXPECT_EQ(h->topLine(), 1024 - h->visibleLines());
}

TEST_F(KitTest, CommandsRunFromTheCommandListOnly) {
    open();
    ui::LineList* cmds = window->commandList();
    cmds->setSelectedLine(1);
    window->terminalList()->setFocus();
    window->command(ui::IdOk);  // Enter elsewhere
    // Commands are posted, so an immediate check would find ran empty even if Enter had been
    // accepted. The wait gives a wrongly posted command time to show up.
    QTest::qWait(20);
    EXPECT_TRUE(window->ran.empty());

    cmds->setFocus();
    window->command(ui::IdOk);
    EXPECT_TRUE(window->ran.empty());  // posted, not run inline
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->ran.size() == 1; }, 1000));
    EXPECT_EQ(window->ran[0], 1);

    // A double-click posts 2004, which checks the focus again when it runs.
    window->command(kit::kIdCommandList);
    // The focus moves after the command was posted but before the event loop delivers it. The
    // check at run time then finds the focus elsewhere, and the count stays at 1.
    window->terminalList()->setFocus();
    QTest::qWait(30);
    EXPECT_EQ(window->ran.size(), 1u);

    cmds->setSelectedLine(0);
    cmds->setFocus();
    const QPoint at = cmds->visualRect(cmds->model()->index(0, 0)).center();
    // The view takes a double-click only on the line the press went to.
    QTest::mouseClick(cmds->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(cmds->viewport(), Qt::LeftButton, {}, at);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->ran.size() == 2; }, 1000));
    EXPECT_EQ(window->ran[1], 0);
}

// The line holds A, B, 0 and D, and the exchanges are expected as A, D, 0, with the digit after
// the letters. B is connected but not enabled, so it must get neither a log line nor settings.
TEST_F(KitTest, SendDeviceSettingsToAllGoesToEnabledAddressesInOrder) {
    connectLine("AB0D");
    enable("AD0");
    open();
    const std::uint8_t record[] = {'N', 'B', 'N', 'N', 'N', '0'};
    // With false as the last argument the passed terminal line does not choose the target: it
    // names B, yet the record goes to A, D and 0.
    kit::SendDeviceSettings(*state, "B:\\\r", record, sizeof record, false);
    EXPECT_EQ(window->history()->lines(),
              QStringList({"SConfig device... of A", "R<ACK>", "SConfig device... of D", "R<ACK>",
                           "SConfig device... of 0", "R<ACK>"}));
    for (char a : {'A', 'D', '0'}) EXPECT_EQ(settingsOf(a), "NBNNN0") << a;
    EXPECT_EQ(settingsOf('B'), "");
}

TEST_F(KitTest, SendDeviceSettingsToTheCurrentTerminal) {
    connectLine("ABD");
    enable("AD");
    open();
    const std::uint8_t record[] = {'F', 'D', 'N', 'N', 'K', '9'};
    struct Case {
        const char* line;
        QStringList history;
    } cases[] = {
        {"B:\\\rKV450", {}},                // its address is not enabled: nothing sent
        {"?:\\X", {}},                      // no address at all
        {"", {}},
        {"D:\\DATA.TXT\v5", {"SConfig device... of D", "R<ACK>"}},
    };
    for (const Case& c : cases) {
        window->history()->clearLines();
        // With true the address is taken from the passed line: "D:\DATA.TXT" followed by a size
        // sends to D alone. A line with no usable address, or one that is not enabled, leaves the
        // History empty.
        kit::SendDeviceSettings(*state, c.line, record, sizeof record, true);
        EXPECT_EQ(window->history()->lines(), c.history) << c.line;
    }
    EXPECT_EQ(settingsOf('B'), "");
    // A is enabled as well, so its empty settings prove that only the terminal named by the line
    // was written to.
    EXPECT_EQ(settingsOf('A'), "");
    EXPECT_EQ(settingsOf('D'), "FDNNK9");
}

TEST_F(KitTest, RunToolBoxRunsTheWindowAndRefusesMissingArguments) {
    // A null link and then a null location each give 0, whereas a window that was opened and left
    // through Exit gives 1 below.
    EXPECT_EQ(kit::RunToolBox(&host, nullptr, &location, 0, [](kit::ToolBoxState&) { return nullptr; }), 0);
    EXPECT_EQ(kit::RunToolBox(&host, &link, nullptr, 0, [](kit::ToolBoxState&) { return nullptr; }), 0);

    testsupport::ModalScript script;
    // The press is arranged beforehand because RunToolBox does not return until the window ends.
    // "Plant" is the window title the script waits for.
    script.press("Plant", "Exit");
    kit::ToolBoxState* seen = nullptr;
    const int r = kit::RunToolBox(&host, &link, &location, 0, [&](kit::ToolBoxState& s) {
        // The pointer is only compared with null after the run, as proof that the factory was
        // called; it is not followed once RunToolBox has returned.
        seen = &s;
        EXPECT_EQ(s.hostWindow, &host);
        EXPECT_EQ(&s.link, &link);
        EXPECT_EQ(&s.location, &location);
        return std::unique_ptr<ui::Dialog>(new RecordingWindow(s));
    });
    EXPECT_EQ(r, 1);
    EXPECT_NE(seen, nullptr);
    EXPECT_TRUE(script.finish());
}

TEST_F(KitTest, RestoreDefaultButtonGivesOkTheDefaultLookAndTheFocus) {
    ui::Dialog d;
    QPushButton* ok = d.addButton(ui::IdOk, "OK", 0, 0, 40, 12);
    QPushButton* def = d.addButton(2002, "Default", 50, 0, 40, 12);
    def->setDefault(true);
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    // Both the default look and the focus start on the other button, so the checks on OK cannot
    // pass unless the routine moves both.
    def->setFocus();
    kit::RestoreDefaultButton(&d);
    EXPECT_FALSE(def->isDefault());
    EXPECT_TRUE(ok->isDefault());
    EXPECT_TRUE(ok->hasFocus());
}

}  // namespace

namespace {

// Draws a Tool Box window with terminals and a History into build/screenshots/.
TEST_F(KitTest, Screenshot) {
    enable("A");
    open();
    window->terminalList()->setSelectedLine(1);
    kit::LogExchange(window->history(), QStringLiteral("Config device... of A"), std::nullopt, 4, 1024);
    kit::LogExchange(window->history(), QStringLiteral("Config device... of B"), std::nullopt, 130, 1024);
    ui::AddListLine(window->history(), QStringLiteral("IUPS battery off"), 1024, true);
    window->commandList()->setSelectedLine(0);
    QTest::qWait(20);
    const QImage img = window->grab().toImage();
    ASSERT_TRUE(img.save(testsupport::ScreenshotPath("tool-box-window.png")));
    // grab() gives device pixels and size() gives logical ones, so the two are equal at a display
    // scale of 1.
    EXPECT_EQ(img.size(), window->size());
}

}  // namespace
