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

}  // namespace
