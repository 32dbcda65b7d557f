// The modem tool's window with a recording modem and a clock of the test's own: the commands,
// dialog 103 and the settings file, the waiting states and the call detection.
#include "core/config_block.h"
#include "dial/dial_window.h"
#include "dial/modem_history.h"
#include "dial/modem_settings.h"
#include "dial/notification_dialog.h"
#include "kit/toolbox_state.h"
#include "modal_script.h"
#include "paint_counter.h"
#include "ui/line_call.h"
#include "ui/line_list.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <fstream>
#include <sstream>

using namespace dial;
using testsupport::ModalScript;

namespace {

// Gives the file's bytes as they are, and an empty string when there is no file.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A modem that records what it is sent; each echo call takes 100 ms of the test's clock.
struct RecordingModem {
    // The kind is "at", "init", "dial" or "hangup". An "at" command is recorded with timeout 0, as
    // that call is given none.
    struct Call { std::string kind; std::string text; int timeoutMs; bool numberGiven; };
    std::vector<Call> calls;
    // One entry is used up by each echo call. With none left the modem is silent: empty text and
    // result 0.
    std::deque<std::pair<std::string, int>> replies;  // the echo's text and result
    std::vector<std::string> libraryLines = {"OK"};    // what init/dial/hang-up show
    // This is also the window's clock, set through setClock(). Time passes only when an echo call
    // adds 100 ms or a test changes the value, so the limits can be checked to the millisecond.
    std::uint32_t now = 100000;
    int echoes = 0;
    // Runs inside each echo call, after the clock has moved and before the reply is filled in, so
    // a test can look at the window in the middle of a wait.
    std::function<void()> onEcho;

    std::vector<std::string> sent(const std::string& kind) const {
        std::vector<std::string> out;
        for (const Call& c : calls)
            if (c.kind == kind) out.push_back(c.text);
        return out;
    }

    // The functions keep a pointer to this recorder, so it must outlive the window that holds
    // them. The fixture declares it before the window and resets the window first.
    ModemLink link() {
        ModemLink m;
        m.echo = [this](char* buf, int size) {
            ++echoes;
            now += 100;
            if (onEcho) onEcho();
            // Emptied first, so that a call without a reply does not leave the text of an earlier
            // one in the buffer.
            buf[0] = 0;
            if (replies.empty()) return 0;
            // The pair is copied out, so text and result stay valid after pop_front().
            auto [text, result] = replies.front();
            replies.pop_front();
            std::strncpy(buf, text.c_str(), static_cast<std::size_t>(size - 1));
            return result;
        };
        // Result 1 says that the modem took the command; 0 stands for a line on which none did, as
        // ACommandNoModemTookWaitsForNoEcho uses it.
        m.atCmd = [this](const char* t) { calls.push_back({"at", t, 0, false}); return 1; };
        // Stands in for the three library calls that show their own lines. It adds the command and
        // then the answer through the display's callback, so the History gets the command from
        // here and not from the window.
        auto library = [this](const std::string& kind, int t, TarvexDisplay* d, const char* text, bool number) {
            calls.push_back({kind, text, t, number});
            if (d && d->addLine) {
                d->addLine(d->target, text);
                for (const std::string& l : libraryLines) d->addLine(d->target, l.c_str());
            }
            return 1;
        };
        m.init = [library](int t, TarvexDisplay* d, char*, int, const char* text) { return library("init", t, d, text, false); };
        m.dial = [library](int t, TarvexDisplay* d, char*, int, const char* text, const char* number) {
            // The number is recorded just as given or not: the window is expected to pass null and
            // put the whole command in the text.
            return library("dial", t, d, text, number != nullptr);
        };
        m.hangUp = [library](int t, TarvexDisplay* d, char*, int, const char* text) { return library("hangup", t, d, text, false); };
        return m;
    }
};

// A window on a zeroed link that is not connected. The recorder replaces the line, the test's
// clock replaces the system's, and a temporary folder holds the settings, so no test depends on a
// port, on elapsed time limits or on an earlier run.
class ModemWindow : public ::testing::Test {
protected:
    void SetUp() override {
        std::memset(&link, 0, sizeof link);
        std::memset(&location, 0, sizeof location);
        location.type = core::kTypeModem;
        core::SetFieldText(location.name, "Far depot");
        state = std::make_unique<kit::ToolBoxState>(nullptr, link, location, 0);
        window = std::make_unique<DialWindow>(*state);
        window->setModemLink(modem.link());
        window->setClock([this] { return modem.now; });
        // The file need not exist; the path serves to derive DialDev.INI in the same folder.
        window->setModulePath(dir.filePath("DialDev.so").toStdString());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    // The window goes first, while the state, link and recorder it uses are still there.
    void TearDown() override { window.reset(); }

    std::string settings() const { return slurp(dir.filePath("DialDev.INI").toStdString()); }
    QStringList history() const { return window->history()->lines(); }
    // A hidden label reads as an empty string, so one comparison checks both the text and that it
    // is on screen.
    QString label() const { return window->waitLabel()->isVisible() ? window->waitLabel()->text() : QString(); }

    // Runs command id with dialog 103 answered: its edit's text checked, replaced when text is
    // given, then OK (or Cancel).
    void runWithDialog(int id, const QString& shown, const QString& text = {}, bool ok = true) {
        // The script is set up before command(), which does not return until the dialog is
        // answered.
        ModalScript script;
        script.run("Modem", [&](QWidget* w) {
            auto* dialog = ui::dialogOf(w);
            ASSERT_NE(dialog, nullptr);
            auto* edit = dialog->controlAs<QLineEdit>(2002);
            ASSERT_NE(edit, nullptr);
            EXPECT_EQ(edit->text(), shown);
            EXPECT_EQ(edit->maxLength(), 255);
            EXPECT_EQ(dialog->focusWidget(), testsupport::findButton(w, "OK")) << "the focus starts on OK";
            // A null string means "leave the text alone", while an empty but non-null one would
            // clear the edit.
            if (!text.isNull()) edit->setText(text);
            dialog->command(ok ? ui::IdOk : ui::IdCancel);
        });
        window->command(id);
        EXPECT_TRUE(script.finish());
    }

    QTemporaryDir dir;
    TarvexContext link;
    core::LocationRecord location;
    std::unique_ptr<kit::ToolBoxState> state;
    RecordingModem modem;
    std::unique_ptr<DialWindow> window;
};

TEST_F(ModemWindow, OpensWithTheFifteenCommandsAndNoWait) {
    EXPECT_EQ(window->windowTitle(), "Far depot");
    const QStringList commands = window->commandList()->lines();
    ASSERT_EQ(commands.size(), 15);
    EXPECT_EQ(commands[0], "Modem Wait for Call");
    EXPECT_EQ(commands[1], "Modem Stop Waiting");
    EXPECT_EQ(commands[2], "Modem Initialize...");
    EXPECT_EQ(commands[3], "Modem Dial phone number...");
    EXPECT_EQ(commands[4], "Modem Hangup...");
    EXPECT_EQ(commands[5], "Modem AT Command(0)...");
    EXPECT_EQ(commands[14], "Modem AT Command(9)...");
    EXPECT_EQ(window->commandList()->selectedLine(), -1);
    EXPECT_EQ(state->commandList, window->commandList());
    EXPECT_EQ(state->historyList, window->history());
    EXPECT_EQ(state->terminalList, nullptr);
    EXPECT_FALSE(window->waitLabel()->isVisible());
    EXPECT_FALSE(window->isWaiting());
    EXPECT_EQ(window->control(1004), nullptr) << "no terminal list in the modem tool";
}

TEST_F(ModemWindow, WaitForCallTwiceSendsOnceAndStopWithoutWaitSendsNothing) {
    window->command(4001);
    EXPECT_TRUE(modem.calls.empty());
    EXPECT_TRUE(history().isEmpty());

    // Queued before the command, because the echo wait of command 4000 reads it straight away.
    modem.replies = {{"ATS0=2\r\nOK\r\n", 1}};
    window->command(4000);
    window->command(4000);
    EXPECT_EQ(modem.sent("at"), std::vector<std::string>{"ATS0=2"});
    // The first "ATS0=2" is the window's own line for the command sent, and the second is the
    // modem's echo of it. The second command 4000 adds nothing, as the wait is already in force.
    EXPECT_EQ(history(), (QStringList{"ATS0=2", "ATS0=2", "OK"}));
    EXPECT_TRUE(window->isWaiting());
    EXPECT_EQ(label(), "Wait for Call");

    window->command(4001);
    window->command(4001);
    // The second stop finds no wait and sends nothing, so "ATS0=0" appears once.
    EXPECT_EQ(modem.sent("at"), (std::vector<std::string>{"ATS0=2", "ATS0=0"}));
    EXPECT_FALSE(window->isWaiting());
    EXPECT_FALSE(window->waitLabel()->isVisible());
    EXPECT_EQ(history().last(), "ATS0=0") << "a silent modem: only the command line";
}

// Confirming the dialog stores the text even when it was not changed, so a first OK writes the
// default into a new file.
TEST_F(ModemWindow, InitializeWithoutSettingsFileCreatesItWithTheDefault) {
    ASSERT_FALSE(QFile::exists(dir.filePath("DialDev.INI")));
    runWithDialog(4002, "ATE1V1X4Q0&C1&D2 S7=255 S0=0");
    EXPECT_EQ(settings(), "[Modem]\nInit=ATE1V1X4Q0&C1&D2 S7=255 S0=0\n");
    ASSERT_EQ(modem.calls.size(), 1u);
    EXPECT_EQ(modem.calls[0].kind, "init");
    EXPECT_EQ(modem.calls[0].text, "ATE1V1X4Q0&C1&D2 S7=255 S0=0");
    EXPECT_EQ(modem.calls[0].timeoutMs, 10000);
    // The command appears once, unlike after an AT command: the library shows it and the window
    // adds no line of its own.
    EXPECT_EQ(history(), (QStringList{"ATE1V1X4Q0&C1&D2 S7=255 S0=0", "OK"})) << "the library's lines";
}

TEST_F(ModemWindow, DialAndHangUpGoThroughTheLibraryWithTheirLimits) {
    runWithDialog(4003, "ATDT", "ATDT5551234");
    runWithDialog(4004, "+++ATH0", "~~~+++~~~ATH0");
    ASSERT_EQ(modem.calls.size(), 2u);
    EXPECT_EQ(modem.calls[0].kind, "dial");
    EXPECT_EQ(modem.calls[0].text, "ATDT5551234");
    EXPECT_EQ(modem.calls[0].timeoutMs, 60000);
    EXPECT_FALSE(modem.calls[0].numberGiven) << "the text is the whole dial command";
    EXPECT_EQ(modem.calls[1].kind, "hangup");
    EXPECT_EQ(modem.calls[1].text, "~~~+++~~~ATH0");
    EXPECT_EQ(modem.calls[1].timeoutMs, 60000);
    // Both texts share one section, and storing the second leaves the first in place.
    EXPECT_EQ(settings(), "[Modem]\nDial=ATDT5551234\nHangup=~~~+++~~~ATH0\n");
    // The edit now opens with the number stored by the earlier OK instead of the default.
    runWithDialog(4003, "ATDT5551234", QString(), false);
    EXPECT_EQ(modem.calls.size(), 2u) << "Cancel sends nothing";
}

TEST_F(ModemWindow, ATCommand7UsesItsOwnKeyAndShowsATFirst) {
    modem.replies = {{"ATI7\r\nKV modem 2.1\r\nOK\r\n", 1}};
    runWithDialog(4012, "AT", "ATI7");
    EXPECT_EQ(settings(), "[Modem]\nATCmd7=ATI7\n");
    EXPECT_EQ(modem.sent("at"), std::vector<std::string>{"ATI7"});
    // "ATI7" comes twice, first as the window's line and then as the modem's echo.
    EXPECT_EQ(history(), (QStringList{"ATI7", "ATI7", "KV modem 2.1", "OK"}));
    runWithDialog(4012, "ATI7");
    // 4011 is ATCmd6, one key below. It still opens with the default, so the text stored for
    // ATCmd7 has not reached its neighbour.
    runWithDialog(4011, "AT", QString(), false);
    EXPECT_EQ(settings(), "[Modem]\nATCmd7=ATI7\n") << "Cancel writes nothing";
}

// The wait ends when the dialog is confirmed, not when it opens. The list of sent commands shows
// that no "ATS0=0" goes out before the new command.
TEST_F(ModemWindow, ConfirmedCommandEndsTheWaitWithoutATS00) {
    window->command(4000);
    ASSERT_TRUE(window->isWaiting());
    runWithDialog(4005, "AT", QString(), false);
    EXPECT_TRUE(window->isWaiting()) << "a cancelled dialog keeps the wait";
    runWithDialog(4005, "AT");
    EXPECT_FALSE(window->isWaiting());
    EXPECT_FALSE(window->waitLabel()->isVisible());
    EXPECT_EQ(modem.sent("at"), (std::vector<std::string>{"ATS0=2", "AT"}));
}

TEST_F(ModemWindow, DetectionWithoutPickUpRetriesAfterTwoQuietSeconds) {
    window->command(4000);  // its echo wait takes 5000 ms; commands leave the activity mark alone
    // The echo calls of the command itself are dropped from the count, so what follows counts the
    // detection alone.
    modem.echoes = 0;
    window->callTimerTick();
    EXPECT_EQ(modem.echoes, 50) << "more than 2000 ms since the window opened: 5000 ms of echo calls";
    EXPECT_TRUE(window->isWaiting());

    std::vector<std::pair<QString, bool>> during;  // the label and the flag at each echo call
    modem.onEcho = [&] { during.emplace_back(window->waitLabel()->text(), window->isWaiting()); };
    for (int round = 0; round < 2; ++round) {
        // The quiet time runs from the end of a detection, not from its start. If one ends at
        // 110000, the tick at 111999 does nothing and the tick at 112000 listens for 50 calls of
        // 100 ms. The clock then stands at 117000, from where the next round counts.
        const std::uint32_t ended = modem.now;
        modem.echoes = 0;
        modem.now = ended + 1999;
        window->callTimerTick();
        EXPECT_EQ(modem.echoes, 0) << "1999 ms after the detection ended";
        modem.now = ended + 2000;
        during.clear();
        window->callTimerTick();
        EXPECT_EQ(modem.echoes, 50);
        ASSERT_FALSE(during.empty());
        for (const auto& [text, waiting] : during) {
            EXPECT_EQ(text, "Detecting...");
            // The waiting flag is down while a detection runs and up again after it, which keeps a
            // timer tick in between from starting another.
            EXPECT_FALSE(waiting) << "no second detection can start meanwhile";
        }
        EXPECT_EQ(label(), "Wait for Call");
        EXPECT_TRUE(window->isWaiting());
    }
}

// Listening for a call (up to five seconds of echo calls) runs beside the window: its timers
// tick and it paints meanwhile.
TEST_F(ModemWindow, DetectionLeavesTheWindowAlive) {
    window->command(4000);
    modem.echoes = 0;
    // 50 calls of 5 ms give the detection about a quarter of a second of real time, enough for a
    // 10 ms timer to tick several times.
    modem.onEcho = [] { QThread::msleep(5); };  // the echo calls take real time too
    int ticksDuring = 0;
    int paintsDuring = 0;
    testsupport::PaintCounter paints(window.get());
    QTimer during;
    during.setInterval(10);
    QObject::connect(&during, &QTimer::timeout, [&] {
        // Ticks outside the line call are left out, so the counts prove that the event loop ran
        // during the detection itself.
        if (!ui::LineCallInProgress()) return;
        ++ticksDuring;
        paintsDuring = paints.count();
        // Asks for a repaint that a later tick can find in the count. Without it a window with
        // nothing to redraw might not paint at all.
        window->update();
    });
    during.start();
    // Returns when the detection is over; the ticks are counted inside this call.
    window->callTimerTick();
    during.stop();
    EXPECT_EQ(modem.echoes, 50);
    EXPECT_GT(ticksDuring, 1);
    EXPECT_GT(paintsDuring, 0);
    EXPECT_TRUE(window->isWaiting());
}

TEST_F(ModemWindow, NoDetectionWhileNotWaitingAndAWrappedCounterStartsOver) {
    // Far more than the quiet time has passed, so the missing wait is what holds the detection
    // back.
    modem.now += 10000;
    window->callTimerTick();
    EXPECT_EQ(modem.echoes, 0);
    window->command(4000);
    modem.echoes = 0;
    // Now the clock is behind the mark, and an unsigned difference would look like a very long
    // quiet time and start a detection at once. With the mark moved to 500, 2499 is 1999 ms later
    // and too early, and 2500 is 2000 ms later and starts it.
    modem.now = 500;  // the counter went round: the mark becomes now
    window->callTimerTick();
    EXPECT_EQ(modem.echoes, 0);
    modem.now = 2499;
    window->callTimerTick();
    EXPECT_EQ(modem.echoes, 0);
    modem.now = 2500;
    window->callTimerTick();
    EXPECT_EQ(modem.echoes, 50);
}

TEST_F(ModemWindow, PickedUpCallShowsTheNotificationAndEndsTheWait) {
    window->command(4000);
    // Queued after command 4000, whose own echo wait would otherwise use them up. The empty reply
    // with result 0 does not stop the listening; result 2 with the CONNECT line reports the call
    // as picked up.
    modem.replies = {{"RING\r\n", 1}, {"", 0}, {"CONNECT 57600\r\n", 2}};
    // Moves past the quiet time so that the next tick does start a detection.
    modem.now += 2000;
    ModalScript script;
    script.run("Notification", [](QWidget* w) {
        EXPECT_EQ(w->parentWidget(), nullptr) << "without owner";
        EXPECT_NE(w->findChild<QLabel*>(), nullptr);
        EXPECT_EQ(w->findChild<QLabel*>()->text(), "Phone picked up noew");
        testsupport::findButton(w, "OK")->click();
    });
    // Blocks until the script has closed the notification, so the checks below see the state after
    // it.
    window->callTimerTick();
    EXPECT_TRUE(script.finish());
    EXPECT_FALSE(window->isWaiting());
    EXPECT_FALSE(window->waitLabel()->isVisible());
    EXPECT_EQ(window->waitLabel()->text(), "Wait for Call");
    EXPECT_TRUE(history().endsWith("CONNECT 57600"));
    // Ten more seconds would be enough for another detection if the wait were still in force.
    modem.echoes = 0;
    modem.now += 10000;
    window->callTimerTick();
    EXPECT_EQ(modem.echoes, 0) << "nothing follows the notification";
}

TEST_F(ModemWindow, KeysAndExit) {
    AddHistoryLines(window->history(), "one\r\ntwo\r\n");
    window->commandList()->setFocus();
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_TRUE(window->isVisible()) << "Escape is ignored";

    window->history()->setFocus();
    QTest::keyClicks(window->history(), "abc");
    QTest::keyClick(window->history(), Qt::Key_Delete);
    // Waited for instead of checked at once, since the list may be emptied by a later event.
    EXPECT_TRUE(testsupport::waitFor([&] { return window->history()->count() == 0; }, 2000));

    // Enter on a selected Command line runs it (posted twice: 2004, then 4000 + i).
    window->commandList()->setFocus();
    window->commandList()->setSelectedLine(0);
    QTest::keyClick(window->commandList(), Qt::Key_Return);
    EXPECT_TRUE(testsupport::waitFor([&] { return window->isWaiting(); }, 8000));

    // A double-click on "Modem Stop Waiting" runs it.
    ui::LineList* commands = window->commandList();
    // Row 1 is "Modem Stop Waiting", command 4001. Its place is asked from the list, so the test
    // does not depend on font or row height.
    const QRect line1 = commands->visualRect(commands->model()->index(1, 0));
    // A plain click comes first, as with a real mouse, and then the double-click that runs the
    // line.
    QTest::mouseClick(commands->viewport(), Qt::LeftButton, {}, line1.center());
    QTest::mouseDClick(commands->viewport(), Qt::LeftButton, {}, line1.center());
    EXPECT_TRUE(testsupport::waitFor([&] { return !window->isWaiting(); }, 8000));
    EXPECT_EQ(modem.sent("at"), (std::vector<std::string>{"ATS0=2", "ATS0=0"}));

    window->close();  // the close box
    EXPECT_FALSE(window->isWaiting());
    EXPECT_FALSE(window->isVisible());
}

// A modem line whose modem takes no command (the line closed under the window): "Wait for Call"
// says so and waits for nothing, and "Stop Waiting" after a wait that was in force no longer
// sends and listens in vain.
TEST_F(ModemWindow, ACommandNoModemTookWaitsForNoEcho) {
    // A copy of the recording link with just its AT command replaced. It still records the text
    // but returns 0, for a command that nobody took.
    ModemLink link = modem.link();
    link.atCmd = [this](const char* t) {
        modem.calls.push_back({"at", t, 0, false});
        return 0;
    };
    window->setModemLink(link);
    window->command(4000);
    EXPECT_EQ(history(), (QStringList{"ATS0=2", "No modem on this line: the command was not sent"}));
    EXPECT_FALSE(window->isWaiting());
    EXPECT_FALSE(window->waitLabel()->isVisible());
    // With the command refused there is no answer to come, so the window must not spend the echo
    // limit listening.
    EXPECT_EQ(modem.echoes, 0);

    // The working link is put back for one command, to get a wait in force before the line fails
    // under it.
    window->setModemLink(modem.link());
    window->command(4000);
    ASSERT_TRUE(window->isWaiting());
    window->setModemLink(link);
    // Command 4000 has just made echo calls of its own, so the count is compared with this value
    // and not with zero.
    const int echoes = modem.echoes;
    window->history()->clearLines();
    window->command(4001);
    // The wait ends even though "ATS0=0" could not be sent; otherwise the window would stay
    // waiting on a dead line.
    EXPECT_FALSE(window->isWaiting());
    EXPECT_EQ(history(), (QStringList{"ATS0=0", "No modem on this line: the command was not sent"}));
    EXPECT_EQ(modem.echoes, echoes);
}

TEST_F(ModemWindow, CommandCutsTheHistoryTo1024) {
    QStringList lines;
    for (int i = 0; i < 1030; ++i) lines << QString::number(i);
    window->history()->setLines(lines);
    // The modem is silent, so the command adds one line: 1031 in all. Cutting to 1024 drops the
    // oldest seven, "0" to "6", which leaves "7" at the top.
    window->command(4000);
    EXPECT_EQ(window->history()->count(), 1024);
    EXPECT_EQ(window->history()->text(0), "7") << "1030 + the command line, newest 1024 kept";
    EXPECT_EQ(window->history()->text(1023), "ATS0=2");
}

}  // namespace

namespace {

// The three ways out must stay distinct: Enter presses OK and gives 1, Escape gives 2 and the
// close box 0.
TEST(NotificationDialogTest, OkEscapeAndCloseBoxGiveTheirResults) {
    struct Case { const char* how; int result; };
    const Case cases[] = {{"ok", 1}, {"escape", 2}, {"close", 0}};
    for (const Case& c : cases) {
        dial::NotificationDialog dialog;
        EXPECT_EQ(dialog.windowTitle(), "Notification");
        // Set before exec(), which blocks; the timer fires from inside the dialog's own event
        // loop.
        QTimer::singleShot(50, &dialog, [&] {
            const std::string how = c.how;
            if (how == "ok") QTest::keyClick(&dialog, Qt::Key_Return);
            if (how == "escape") QTest::keyClick(&dialog, Qt::Key_Escape);
            if (how == "close") dialog.close();
        });
        // The result 99 matches no case, so a dialog that ignores its key fails the check instead
        // of holding up the run. The dialog is the timer's context, so a timer left over is
        // dropped when the dialog is destroyed at the end of the round.
        QTimer::singleShot(3000, &dialog, [&] { dialog.done(99); });  // never left open
        EXPECT_EQ(dialog.exec(), c.result) << c.how;
    }
}

}  // namespace
