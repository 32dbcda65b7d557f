// Connect, disconnect and the keep-alive probe over TCP/IP against the simulated line.
#include "connection_fixture.h"
#include "screenshot.h"

#include "net.h"

#include <functional>

using namespace host;

namespace {

// A loopback port that nobody listens on.
int DeadPort() {
    uint16_t port = 0;
    std::string error;
    const tarvex::net::Socket s = tarvex::net::listenLoopback(0, port, error);
    tarvex::net::closeSocket(s);
    return port;
}

class TcpConnection : public ConnectionTest {
protected:
    core::LocationRecord& tcpLocation(const char* name, int port, const std::string& addresses) {
        core::LocationRecord& r = location(name, core::kTypeTcpIp, addresses);
        core::SetFieldText(r.ipAddress, "127.0.0.1");
        core::SetFieldText(r.port, std::to_string(port));
        // A quarter of the shortest time-out a location offers: a silent terminal costs the
        // same tries, four times sooner.
        core::SetFieldText(r.timeout, "0.25");
        return r;
    }
    // Connects to "Harbour", stops the simulator under the open line and runs the line call
    // that step gives (after adding the windows it expects before the message to the script):
    // the message names the location and the address, and the window is back at "Welcome".
    void noticeClosedLine(const std::function<std::function<void()>(testsupport::ModalScript&)>& step) {
        tarvex::sim::Scenario::demo(line);
        tcpLocation("Harbour", serveTcp(), "A");
        openWindow();
        connectThroughDialog(2);
        expectConnectedLook("Harbour");
        server->stop();

        QString text;
        testsupport::ModalScript script;
        const std::function<void()> call = step(script);
        script.run("Disconnect", [&text](QWidget* w) {
            if (auto* box = qobject_cast<QMessageBox*>(w)) text = box->text();
            w->grab().save(testsupport::ScreenshotPath("line-lost.png"));
            testsupport::findButton(w, "OK")->click();
        });
        call();
        EXPECT_TRUE(script.finish(20000));
        EXPECT_EQ(script.unexpected(), 0);
        EXPECT_TRUE(text.startsWith("The line to \"Harbour\" was lost.")) << text.toStdString();
        EXPECT_TRUE(text.contains("127.0.0.1:")) << text.toStdString();
        expectDisconnectedLook();
    }
    std::string listedVersion(char letter) {
        const int i = window->terminalList()->findPrefix(QString(QLatin1Char(letter)) + ":\\\r");
        return i < 0 ? std::string("-") : window->terminalList()->text(i).mid(4).toStdString();
    }
};

TEST_F(TcpConnection, ConnectsAndDisconnects) {
    tarvex::sim::Scenario::demo(line);
    tcpLocation("Harbour", serveTcp(), "AB");
    openWindow();
    connectThroughDialog(2);
    expectConnectedLook("Harbour");
    EXPECT_EQ(window->focusWidget(), window->button(kIdPolling));
    EXPECT_EQ(window->state.current, &config.locations[0]);
    EXPECT_FALSE(window->state.justConnected);
    window->grab().save(testsupport::ScreenshotPath("connected-over-tcp.png"));

    testsupport::ModalScript none;  // no question, no modem
    window->command(kIdDisconnect);
    expectDisconnectedLook();
    EXPECT_EQ(window->focusWidget(), window->button(kIdConnect));
    EXPECT_EQ(none.unexpected(), 0);
}

TEST_F(TcpConnection, ADeadAddressLeavesTheWindowResetAndSaysWhy) {
    const int port = DeadPort();
    tcpLocation("Nowhere", port, "A");
    openWindow();
    window->RecordInfo("before");  // the reset empties the History too
    const QString text = failedConnectMessage(nullptr, "connect-failed-refused.png");
    EXPECT_TRUE(text.startsWith("The line could not be opened.")) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("127.0.0.1:%1").arg(port))) << text.toStdString();
    EXPECT_TRUE(text.contains("refused", Qt::CaseInsensitive)) << text.toStdString();
    EXPECT_FALSE(text.contains("dialout"));
    expectDisconnectedLook();
}

TEST_F(TcpConnection, APortTextThatIsNoNumberIsNamedInTheMessage) {
    core::LocationRecord& r = tcpLocation("Typo", 3001, "A");
    core::SetFieldText(r.port, "30o1");
    openWindow();
    const QString text = failedConnectMessage();
    EXPECT_TRUE(text.contains("\"30o1\" is no port number")) << text.toStdString();
    expectDisconnectedLook();
}

// The peer closes the connection under an open line: the next line call notices it (a
// refresh's, or the keep-alive probe's), the window goes back to "Welcome" and names the
// location and the reason. The probe says only that: no "Refresh..." comes up first.
TEST_F(TcpConnection, APeerThatClosedIsNoticedAtTheNextLineCall) {
    noticeClosedLine([this](testsupport::ModalScript& script) {
        expectRefreshes(script, 1);
        return [this] { window->command(kIdRefreshTerminal); };
    });
}

TEST_F(TcpConnection, AProbeOnAClosedLineSaysLostWithoutARefresh) {
    noticeClosedLine([this](testsupport::ModalScript&) {
        return [this] {
            window->state.activity = 0;  // two quiet ticks: this one probes
            window->keepAliveTick();
        };
    });
}

TEST_F(TcpConnection, CancelInTheConnectDialogChangesNothing) {
    tcpLocation("Harbour", DeadPort(), "A");
    openWindow();
    window->RecordInfo("kept");
    testsupport::ModalScript script;
    script.press("Connect...", "Cancel");
    window->command(kIdConnect);
    EXPECT_TRUE(script.finish());
    EXPECT_EQ(window->history()->count(), 1);
    EXPECT_EQ(config.currentIndex, 0);
}

TEST_F(TcpConnection, ATickDuringTheConnectDialogDoesNothing) {
    tarvex::sim::Scenario::demo(line);
    tcpLocation("Harbour", serveTcp(), "A");
    openWindow();
    testsupport::ModalScript script;
    uint64_t framesBefore = 0, framesDuring = 0;
    script.run("Connect...", [&](QWidget* w) {
        framesBefore = line.stats().framesIn;
        window->state.activity = 0;
        window->keepAliveTick();
        framesDuring = line.stats().framesIn;
        EXPECT_EQ(window->state.activity, 1u);
        testsupport::findButton(w, "Cancel")->click();
    });
    window->command(kIdConnect);
    EXPECT_TRUE(script.finish());
    EXPECT_EQ(framesDuring, framesBefore);
}

TEST_F(TcpConnection, AReplacedTerminalRefreshesTheListAndTheLineStays) {
    tarvex::sim::Scenario::demo(line);
    tcpLocation("Harbour", serveTcp(), "AB");
    openWindow();
    connectThroughDialog(2);
    const std::string before = listedVersion('A');
    ASSERT_FALSE(before.empty());
    line.add('A', tarvex::sim::Model::HN800, "HN800 V2.00 replaced");

    testsupport::ModalScript script;
    expectRefreshes(script, 1);
    window->keepAliveTick();
    EXPECT_TRUE(script.finish());
    EXPECT_EQ(listedVersion('A'), "HN800 V2.00 replaced");
    EXPECT_TRUE(window->state.connected);
    EXPECT_EQ(window->state.busy, 0);

    testsupport::ModalScript quiet;  // nothing differs now: no refresh
    window->keepAliveTick();
    QTest::qWait(30);
    EXPECT_EQ(quiet.unexpected(), 0);
    EXPECT_TRUE(window->state.connected);
}

TEST_F(TcpConnection, BothTerminalsSilentDropTheLineAtTheSecondSilentTick) {
    tarvex::sim::Scenario::demo(line);
    line.edit('A', [](tarvex::sim::Terminal& t) { t.silent = true; });
    line.edit('B', [](tarvex::sim::Terminal& t) { t.silent = true; });
    tcpLocation("Harbour", serveTcp(), "AB");
    openWindow();
    connectThroughDialog(2);  // the refresh lists both without a version text
    ASSERT_EQ(listedVersion('A'), "");

    testsupport::ModalScript none;
    window->keepAliveTick();  // first silent tick: the refresh after the connect was a command
    EXPECT_TRUE(window->state.connected);
    window->keepAliveTick();  // second silent tick
    EXPECT_EQ(none.unexpected(), 0);
    expectDisconnectedLook();
}

TEST_F(TcpConnection, ACommandBetweenSilentTicksKeepsTheLine) {
    tarvex::sim::Scenario::demo(line);
    tcpLocation("Harbour", serveTcp(), "AB");
    openWindow();
    connectThroughDialog(2);
    line.edit('A', [](tarvex::sim::Terminal& t) { t.silent = true; });
    line.edit('B', [](tarvex::sim::Terminal& t) { t.silent = true; });

    testsupport::ModalScript script;
    expectRefreshes(script, 1);
    window->keepAliveTick();  // A's version vanished: refresh, which is a command
    EXPECT_TRUE(script.finish());
    window->keepAliveTick();  // silent, but a command ran since the previous tick
    EXPECT_TRUE(window->state.connected);
    { host::BusyScope user(window->state); }  // the user runs a command
    window->keepAliveTick();
    EXPECT_TRUE(window->state.connected);
    window->keepAliveTick();
    EXPECT_FALSE(window->state.connected);
    EXPECT_EQ(window->windowTitle(), "Welcome");
}

TEST_F(TcpConnection, TheProbeStaysAwayWhileACommandRuns) {
    tarvex::sim::Scenario::demo(line);
    tcpLocation("Harbour", serveTcp(), "A");
    openWindow();
    connectThroughDialog(2);
    line.edit('A', [](tarvex::sim::Terminal& t) { t.silent = true; });
    const uint64_t frames = line.stats().framesIn;
    ++window->state.busy;
    for (int i = 0; i < 4; ++i) window->keepAliveTick();
    --window->state.busy;
    EXPECT_EQ(line.stats().framesIn, frames);
    EXPECT_TRUE(window->state.connected);
}

}  // namespace
