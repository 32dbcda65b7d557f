// The user's input while a line call runs, given as a user gives it (mouse clicks through
// QTest, a screen reader's "Press", the window system's close): dropped, never acted on after
// the call; "Stop" and a copy window's close box act; any other close waits for the call.
#include "exchange_fixture.h"

#include "progress_dialog.h"
#include "ui/line_call.h"
#include "ui/progress_bar.h"
#include "window_clicks.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <chrono>
#include <condition_variable>
#include <mutex>

using tarvex::sim::Model;

namespace {

std::string Pattern(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + (i * 5) % 26);
    return s;
}

// What a screen reader does for "Press" on a control.
void AccessiblePress(QWidget* w) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(a->actionInterface(), nullptr);
    a->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
}

// The window system's close of a top-level window: the frame's close box or Alt+F4.
void CloseBox(QWidget* w) {
    ASSERT_NE(w->windowHandle(), nullptr);
    w->windowHandle()->close();
}

int Count(const QStringList& lines, const QString& line) { return static_cast<int>(lines.count(line)); }

}  // namespace

class InputDuringCall : public ExchangeWindow {
protected:
    // Terminal A with file name, listed; every answer takes slowMs.
    void start(const std::string& name, const std::string& data, int slowMs = 150) {
        line.add('A', Model::KV450);
        line.edit('A', [&](tarvex::sim::Terminal& t) { t.putFile(name, std::string_view(data)); });
        connect("A");
        refreshLocal();
        refreshTerminals();
        tarvex::sim::Faults slow;
        slow.delay = 1.0;
        slow.delayMs = slowMs;
        line.setFaults(slow);
    }
    QPushButton* button(int id) { return window->button(id); }
};

// The second click of a double click on "->" comes while the first click's call runs: dropped,
// so one copy runs and the file is whole (two copies would take alternate blocks).
TEST_F(InputDuringCall, DoubleClickOnUploadCopiesOnce) {
    const std::string data = Pattern(2048);
    start("SHIFTS.DAT", data);
    select(terminal(), Q("A:\\SHIFTS.DAT\v"));
    testsupport::ModalScript script;
    script.run(Q("Uploading..."), [](QWidget*) {});
    // Through the window system, as a mouse gives them: the first click's handler runs the
    // first call; the second click comes from a timer that fires during it.
    const bool secondInCall = testsupport::DoubleClickDuringCall(window.get(), button(host::kIdUpload));
    EXPECT_TRUE(script.finish(20000));
    EXPECT_TRUE(secondInCall);
    EXPECT_EQ(script.unexpected(), 0) << "a second copy window";
    EXPECT_EQ(readLocal("SHIFTS.DAT"), data);
    EXPECT_EQ(Count(history(), Q("SUpLoad A:\\SHIFTS.DAT")), 1);
    EXPECT_EQ(Count(history(), Q("R<ACK>")), 1);
}

// Under a running copy the main window takes nothing: a screen reader's "Press" on Disconnect
// and Exit, and clicks on them and on the greyed "Connect...", whether they come during a
// block's call or between blocks. The
// copy ends whole on a line that stayed up.
TEST_F(InputDuringCall, PressesAndClicksUnderACopyWindowAreDropped) {
    const std::string data = Pattern(2048);
    start("SHIFTS.DAT", data, 60);
    select(terminal(), Q("A:\\SHIFTS.DAT\v"));
    int inCall = 0, between = 0;
    auto press = [&] {
        (ui::LineCallInProgress() ? inCall : between) += 1;
        for (int id : {host::kIdDisconnect, host::kIdExit}) {
            AccessiblePress(button(id));
            QTest::mouseClick(button(id), Qt::LeftButton);
        }
        // And as the mouse gives them, through the window system, the greyed "Connect..." too.
        for (int id : {host::kIdDisconnect, host::kIdExit, host::kIdConnect}) {
            testsupport::ClickThroughWindow(window.get(), button(id));
        }
    };
    QPointer<host::ProgressDialog> copy;
    QTimer presser;
    presser.setInterval(15);
    QObject::connect(&presser, &QTimer::timeout, [&] {
        // A press clicks its button 100 ms after it came: the presses stop well before the
        // copy's end, so that none clicks after the copy window has gone.
        if (!copy || !copy->isVisible() || copy->bar()->done() > 1024) return;
        press();
    });
    // One round lands in a block's call for certain, wherever the timer falls on a busy machine:
    // the simulator holds its answer to the first block request (its log runs on the line's
    // thread before it answers) until the window has taken that round.
    std::mutex held;
    std::condition_variable taken;
    bool asked = false, pressedInCall = false;
    line.setLog([&](const std::string& l) {
        if (asked || l.rfind(" > ", 0) != 0 || l.find("'y'") == std::string::npos) return;
        asked = true;
        QMetaObject::invokeMethod(window.get(), [&] {
            press();
            std::lock_guard<std::mutex> lock(held);
            pressedInCall = true;
            taken.notify_all();
        }, Qt::QueuedConnection);
        std::unique_lock<std::mutex> lock(held);
        taken.wait_for(lock, std::chrono::seconds(10), [&] { return pressedInCall; });
    });
    testsupport::ModalScript script;
    script.run(Q("Uploading..."), [&](QWidget* w) {
        copy = qobject_cast<host::ProgressDialog*>(w);
        presser.start();
    });
    window->command(host::kIdUpload);
    EXPECT_TRUE(script.finish(20000));
    line.setLog(nullptr);
    presser.stop();
    QTest::qWait(150);
    EXPECT_GT(inCall, 0);
    EXPECT_GT(between, 0);
    EXPECT_EQ(script.unexpected(), 0) << "\"Sure ?\" came up";
    EXPECT_EQ(readLocal("SHIFTS.DAT"), data);
    EXPECT_TRUE(window->state.connected);
    EXPECT_NE(ctx.lineOpen, 0);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(history().last(), Q("R<ACK>"));
}

// The close box of "Downloading..." during a block is "Stop": the partial file is erased, its
// line dropped, the History says <STOPPED>.
TEST_F(InputDuringCall, CloseBoxOfACopyWindowIsStop) {
    start("OLD.DAT", "x");
    writeLocal("NEW.DAT", Pattern(2400));
    refreshLocal();
    select(local(), Q("NEW.DAT\t"));
    select(terminal(), Q("A:\\\r"));
    bool closedInCall = false;
    QPointer<host::ProgressDialog> copy;
    QTimer closer;
    closer.setInterval(5);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (!copy || copy->bar()->done() == 0 || !ui::LineCallInProgress()) return;
        closer.stop();
        closedInCall = true;
        CloseBox(copy);
    });
    testsupport::ModalScript script;
    script.run(Q("Downloading..."), [&](QWidget* w) {
        copy = qobject_cast<host::ProgressDialog*>(w);
        closer.start();
    });
    window->command(host::kIdDownload);
    EXPECT_TRUE(script.finish(20000));
    EXPECT_TRUE(closedInCall);
    EXPECT_FALSE(terminalFile('A', "NEW.DAT"));
    EXPECT_EQ(terminal()->findPrefix(Q("A:\\NEW.DAT")), -1);
    EXPECT_EQ(history().last(), Q("R<STOPPED>"));
}

// The close of the main window and of "Refresh..." during a refresh's calls waits for them: the
// refresh lists every terminal, the main window stays (it has no way out but "Exit").
TEST_F(InputDuringCall, CloseOfTheMainWindowAndOfRefreshWaitsForTheCall) {
    for (char a : {'A', 'B', 'C', 'D', 'E'}) line.add(a, Model::KV450);
    connect("ABCDE");
    tarvex::sim::Faults slow;
    slow.delay = 1.0;
    slow.delayMs = 60;
    line.setFaults(slow);
    int closes = 0;
    QTimer closer;
    closer.setInterval(20);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (!ui::LineCallInProgress()) return;
        ++closes;
        CloseBox(window.get());
        if (QWidget* refresh = QApplication::activeModalWidget()) CloseBox(refresh);
    });
    testsupport::ModalScript script;
    script.run(Q("Refresh..."), [&](QWidget*) { closer.start(); });
    refreshTerminals();
    EXPECT_TRUE(script.finish(20000));
    closer.stop();
    QTest::qWait(50);  // the waiting closes are given to the windows now
    EXPECT_GT(closes, 0);
    EXPECT_EQ(terminalLines().size(), 5) << terminalLines().join(Q("|")).toStdString();
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->state.connected);
    EXPECT_EQ(script.unexpected(), 0);
}

// The close of the main window (the frame's close, Alt+F4) during the line call of a delete and
// of the keep-alive probe waits for the call and then changes nothing: the main window has no
// way out but "Exit", so it stays, connected, and asks nothing ("Sure ?" belongs to Exit).
TEST_F(InputDuringCall, CloseOfTheMainWindowDuringADeleteOrTheProbeKeepsIt) {
    start("OLD.DAT", "x", 120);
    struct Case {
        const char* name;
        std::function<void(testsupport::ModalScript&)> run;
    };
    const Case cases[] = {
        {"delete",
         [&](testsupport::ModalScript& script) {
             select(terminal(), Q("A:\\OLD.DAT\v"));
             script.press(Q("Deleting..."), Q("OK"));
             window->command(host::kIdDeleteTerminal);
         }},
        {"keep-alive probe",
         [&](testsupport::ModalScript&) {
             window->state.activity = 0;  // quiet for two ticks: the probe asks the terminals
             window->keepAliveTick();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int closes = 0;
        QTimer closer;
        closer.setInterval(10);
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (!ui::LineCallInProgress()) return;
            ++closes;
            CloseBox(window.get());
        });
        closer.start();
        testsupport::ModalScript script;
        c.run(script);
        EXPECT_TRUE(script.finish(20000));
        closer.stop();
        QTest::qWait(50);  // the waiting closes are given to the window now
        EXPECT_GT(closes, 0);
        EXPECT_EQ(script.unexpected(), 0) << "\"Sure ?\" or another window came up";
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(window->state.connected);
        EXPECT_NE(ctx.lineOpen, 0);
    }
    EXPECT_FALSE(terminalFile('A', "OLD.DAT")) << "the delete went through";
    EXPECT_EQ(history().filter(Q("Delete A:\\OLD.DAT")).size(), 1);
}
