// The modem tool against the simulator's Hayes modem on a pseudo-terminal, through the real link
// library: what the modem answers reaches the History, and an incoming call is picked up.
#include "modem_line_fixture.h"

namespace {

TEST_F(ModemLineWindow, InitializeAndATCommandShowTheModemsLines) {
    openLine();
    confirm(4002);
    const QStringList afterInit = history();
    EXPECT_TRUE(afterInit.contains("ATE1V1X4Q0&C1&D2 S7=255 S0=0")) << afterInit.join('|').toStdString();
    EXPECT_EQ(afterInit.last(), "OK") << afterInit.join('|').toStdString();

    window->history()->clearLines();
    confirm(4006, "ATI1");  // two lines back: the modem's name, then OK
    const QStringList lines = history();
    ASSERT_GE(lines.size(), 3) << lines.join('|').toStdString();
    EXPECT_EQ(lines.first(), "ATI1") << "the command as sent comes first";
    EXPECT_TRUE(lines.contains("Tarvex line modem")) << lines.join('|').toStdString();
    EXPECT_EQ(lines.last(), "OK");
    for (const QString& l : lines) EXPECT_FALSE(l.isEmpty()) << lines.join('|').toStdString();
}

// The detection at a quicker pace than the tool's own (its real pace has a test of its own).
TEST_F(ModemLineWindow, IncomingCallIsPickedUp) {
    openLine(DialTiming{100, 500, 1000});
    confirm(4002);
    window->command(4000);
    ASSERT_TRUE(window->isWaiting());
    EXPECT_TRUE(history().contains("ATS0=2"));
    front->incomingCall();  // the line calls once the window waits for it

    ModalScript script;
    script.press("Notification", "OK");
    EXPECT_TRUE(script.finish(25000)) << history().join('|').toStdString();
    EXPECT_FALSE(window->isWaiting());
    EXPECT_FALSE(window->waitLabel()->isVisible());
    const QStringList lines = history();
    EXPECT_TRUE(lines.contains("RING")) << lines.join('|').toStdString();
    bool connected = false;
    for (const QString& l : lines) connected = connected || l.startsWith("CONNECT");
    EXPECT_TRUE(connected) << lines.join('|').toStdString();

    // The call is up: the terminals answer through it.
    char buf[TARVEX_TEXT_ROOM] = {};
    uint8_t len = TARVEX_TEXT_ROOM - 1;
    EXPECT_EQ(Tarvex_GetVersion(&link, 'A', buf, &len), TARVEX_OK);
}

// A modem that never rings, the detection run five times faster than the tool's own pace (the
// real pace is the slow-labelled modem_line_pace_test).
TEST_F(ModemLineWindow, DetectionOnASilentLineKeepsAFasterPaceItIsGiven) {
    const DialTiming fast{100, 500, 1000};
    openLine(fast);
    expectDetectionPace(fast, 3600);
}

// "Modem Wait for Call" double-clicked on a line that has no modem in front (the simulator's
// terminals straight on the port): refused, said so in the History; nothing waits for an echo
// and the window's timer starts no detection. The other commands that talk to the modem the
// same way are refused alike.
TEST_F(ModemLineWindow, WaitForCallOnALineWithoutAModemIsRefused) {
    options.modem = false;
    location.type = core::kTypeDirect;
    openLine(DialTiming{100, 200, 1000});
    int echoes = 0;
    ModemLink counted = TarvexModemLink(link);
    ModemLink real = counted;
    counted.echo = [&echoes, real](char* buf, int size) {
        ++echoes;
        return real.echo(buf, size);
    };
    window->setModemLink(counted);

    ui::LineList* commands = window->commandList();
    const QRect first = commands->visualRect(commands->model()->index(0, 0));
    QTest::mouseClick(commands->viewport(), Qt::LeftButton, {}, first.center());
    QTest::mouseDClick(commands->viewport(), Qt::LeftButton, {}, first.center());
    ASSERT_TRUE(testsupport::waitFor([&] { return history().size() >= 2; }, 5000)) << history().join('|').toStdString();
    EXPECT_EQ(history(), (QStringList{"ATS0=2", "No modem on this line: the command was not sent"}));
    EXPECT_FALSE(window->isWaiting());
    EXPECT_FALSE(window->waitLabel()->isVisible());
    QTest::qWait(600);  // the quiet time and a few of the timer's ticks
    EXPECT_EQ(echoes, 0);
    EXPECT_FALSE(window->isWaiting());

    window->history()->clearLines();
    confirm(4005);  // "Modem AT Command(0)...", its text "AT"
    EXPECT_EQ(history(), (QStringList{"AT", "No modem on this line: the command was not sent"}));
    EXPECT_EQ(echoes, 0);
}

}  // namespace
