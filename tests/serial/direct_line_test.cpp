// The link library on a direct serial line: the simulator's pseudo-terminal mapped to a COM
// number in the ports file beside the library.
#include "sim_on_pty.h"

using namespace tarvex;
using namespace tarvex::test;

namespace {

sim::LineRate rate(int baud, int stop = 1, char parity = 'N') { return {baud, stop, parity}; }

class DirectLine : public SimOnPty {};

TEST_F(DirectLine, TerminalsAnswerAtTheirRateAndTheLineAsksForTheAckPause) {
    start();
    ASSERT_TRUE(open('7'));
    EXPECT_EQ(int(ctx.lineOpen), 1);
    EXPECT_EQ(int(ctx.ackPause), 1);
    int st = 0;
    EXPECT_EQ(versionOf(api(), &ctx, 'B', &st).rfind("KV450", 0), 0u) << "status " << st;
    EXPECT_EQ(api().BELL(&ctx, 'A'), TARVEX_OK);
    char letter[2] = {'C', 0};
    uint8_t len = 1;
    EXPECT_EQ(api().ESC_9(&ctx, 'C', letter, &len), TARVEX_OK);
    EXPECT_EQ(letter[0], 'C');
    EXPECT_NE(api().Disconnect(&ctx), 0);
    EXPECT_EQ(int(ctx.lineOpen), 0);
}

// At a rate or stop bits the terminals do not use, the PC hears nothing: 130. Set right
// in place (no reconnect), the same line answers again.
TEST_F(DirectLine, SilentAtWrongSettingsAndRecoversWhenSetRight) {
    start();
    struct Case { char baud, stop, parity; };
    const Case wrong[] = {{'A', '1', 'N'}, {'7', '2', 'N'}, {'9', '1', 'N'}};
    ASSERT_TRUE(open('7'));
    for (const Case& c : wrong) {
        SCOPED_TRACE(std::string("settings ") + c.baud + c.stop + c.parity);
        ASSERT_NE(api().SetupEx(&ctx, kCom, c.baud, c.stop, c.parity), 0);
        EXPECT_EQ(int(ctx.lineOpen), 1);
        int st = 0;
        versionOf(api(), &ctx, 'A', &st);
        EXPECT_EQ(st, TARVEX_TIMEOUT);
        ASSERT_NE(api().SetupEx(&ctx, kCom, '7', '1', 'N'), 0);
        EXPECT_EQ(versionOf(api(), &ctx, 'A', &st).rfind("KV410", 0), 0u) << "status " << st;
    }
    // Parity is taken as well (a pseudo-terminal cannot carry it, so the line still answers).
    ASSERT_NE(api().SetupEx(&ctx, kCom, '7', '1', 'E'), 0);
    EXPECT_FALSE(versionOf(api(), &ctx, 'A').empty());
    EXPECT_GE(front->framesNotHeard(), 3u);
}

// The auto-rate search's road: the terminal at B listens at 19200 while the location asks for
// 9600; found at 19200, it takes the parameter packet and, after the PC's ACK, listens at 9600.
TEST_F(DirectLine, ParameterPacketMovesATerminalFrom19200To9600) {
    options.terminalRates['B'] = rate(19200);
    start();
    ASSERT_TRUE(open('7'));
    EXPECT_EQ(api().BELL(&ctx, 'B'), TARVEX_TIMEOUT);
    EXPECT_EQ(api().BELL(&ctx, 'A'), TARVEX_OK);  // the others are at 9600

    ASSERT_NE(api().SetupEx(&ctx, kCom, '8', '1', 'N'), 0);
    EXPECT_EQ(api().BELL(&ctx, 'B'), TARVEX_OK);
    EXPECT_EQ(api().ACK(&ctx, 'B'), TARVEX_ACK);
    const uint8_t packet[] = {'7', '1', '8', 'N', 'M', 'B', '0', '4', 'C'};
    ASSERT_EQ(api().ESC_C(&ctx, 'B', packet, sizeof packet), TARVEX_YES);
    EXPECT_EQ(front->terminalRate('B'), rate(19200)) << "moves only on the ACK";
    EXPECT_EQ(api().ACK(&ctx, 'B'), TARVEX_ACK);
    EXPECT_TRUE(waitFor([&] { return front->terminalRate('B') == rate(9600); }, 30000));

    EXPECT_EQ(api().BELL(&ctx, 'B'), TARVEX_TIMEOUT) << "no longer at 19200";
    ASSERT_NE(api().SetupEx(&ctx, kCom, '7', '1', 'N'), 0);
    int st = 0;
    EXPECT_EQ(versionOf(api(), &ctx, 'B', &st).rfind("KV450", 0), 0u) << "status " << st;
}

// A scenario file gives a terminal its rate and stop bits.
TEST_F(DirectLine, TheScenarioSetsATerminalsRate) {
    std::string err;
    ASSERT_TRUE(sim::Scenario::parse("terminal F KV450 \"KV450 V9.99\"\n  baud 38400 2\n", ".", line, &err)) << err;
    start();
    EXPECT_EQ(front->terminalRate('F'), rate(38400, 2));
    ASSERT_TRUE(open('9', '1'));
    EXPECT_EQ(api().BELL(&ctx, 'F'), TARVEX_TIMEOUT);
    ASSERT_NE(api().SetupEx(&ctx, kCom, '9', '2', 'N'), 0);
    int st = 0;
    EXPECT_EQ(versionOf(api(), &ctx, 'F', &st), "KV450 V9.99") << "status " << st;
    EXPECT_FALSE(sim::Scenario::parse("terminal G KV450\n  baud 14400\n", ".", line, &err));
}

TEST_F(DirectLine, ASecondOpenOfTheSamePortIsRefusedUntilTheFirstCloses) {
    start();
    ASSERT_TRUE(open('7'));
    TarvexContext other;
    std::memset(&other, 0, sizeof other);
    ASSERT_NE(api().Init(&other), 0);
    ASSERT_NE(api().SetupEx(&other, kCom, '7', '1', 'N'), 0);
    EXPECT_EQ(api().Connect(&other), 0);
    EXPECT_EQ(int(other.lineOpen), 0);
    int st = 0;
    EXPECT_FALSE(versionOf(api(), &ctx, 'A', &st).empty()) << "the holder keeps its line, status " << st;

    ASSERT_NE(api().Disconnect(&ctx), 0);
    ASSERT_NE(api().Connect(&other), 0);
    // The simulator saw the port close and open again and serves the new session.
    EXPECT_FALSE(versionOf(api(), &other, 'A', &st).empty()) << "status " << st;
    api().Done(&other);
}

TEST_F(DirectLine, TheLineEndsWhenThePortGoesAway) {
    start();
    ASSERT_TRUE(open('7'));
    ASSERT_FALSE(versionOf(api(), &ctx, 'A').empty());
    front->stop();  // the device vanishes, as an unplugged adapter does
    int st = 0;
    versionOf(api(), &ctx, 'A', &st);
    EXPECT_EQ(st, TARVEX_TIMEOUT);
    EXPECT_EQ(int(ctx.lineOpen), 0);
    EXPECT_EQ(api().Connect(&ctx), 0);
}

TEST_F(DirectLine, ThePortsFileBesideTheLibraryNamesTheDevice) {
    start();
    struct Case { const char* ini; int port; bool setup; bool connect; };
    const std::string good = "[Ports]\nCOM12=" + front->slavePath() + "\n";
    const Case cases[] = {
        {good.c_str(), 12, true, true},
        {"[Ports]\nCOM12=pts/3\n", 12, false, false},          // not an absolute path: refused
        {"[Ports]\nCOM12=/nonexistent/tty\n", 12, true, false}, // named but absent: connect fails
        {"", 0, false, false},                                  // no such port number
        {"", 129, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.ini) + " COM" + std::to_string(c.port));
        lib.writePortsText(c.ini);
        const bool setup = api().SetupEx(&ctx, c.port, '7', '1', 'N') != 0;
        EXPECT_EQ(setup, c.setup);
        if (setup) {
            EXPECT_EQ(api().Connect(&ctx) != 0, c.connect);
        }
        api().Disconnect(&ctx);
    }
    // Settings a location cannot hold are refused.
    lib.writePortsText(good);
    EXPECT_EQ(api().SetupEx(&ctx, 12, '1', '1', 'N'), 0);
    EXPECT_EQ(api().SetupEx(&ctx, 12, '7', '3', 'N'), 0);
    EXPECT_EQ(api().SetupEx(&ctx, 12, '7', '1', 'X'), 0);
}

}  // namespace
