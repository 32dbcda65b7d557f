// The modem calls of the link library against the simulator's Hayes modem front.
#include "sim_on_pty.h"

#include <string>
#include <vector>

using namespace tarvex;
using namespace tarvex::test;

namespace {

struct Shown {
    std::vector<std::string> lines;
    static void TARVEX_CALL show(void* t, const char* s) { static_cast<Shown*>(t)->lines.push_back(s); }
    TarvexDisplay display{&Shown::show, this};
    bool has(const std::string& s) const {
        for (const auto& l : lines)
            if (l == s) return true;
        return false;
    }
    std::string all() const {
        std::string out;
        for (const auto& l : lines) out += "[" + l + "]";
        return out;
    }
};

constexpr const char* kInit = "ATE1V1X4Q0&C1&D2 S7=255 S0=0";

class ModemLine : public SimOnPty {
protected:
    void SetUp() override {
        SimOnPty::SetUp();
        options.modem = true;
        options.modemOptions.busyNumbers = {"5550100"};
        options.modemOptions.unansweredNumbers = {"5550199"};
        options.modemOptions.dialTime = std::chrono::milliseconds(300);
        options.modemOptions.unansweredTime = std::chrono::milliseconds(800);
        options.modemOptions.ringInterval = std::chrono::milliseconds(400);
    }
    int init(Shown& shown) {
        char reply[512];
        return api().ModemInit(&ctx, 5000, &shown.display, reply, sizeof reply, kInit);
    }
    void initDialTalkAndHangUp(const char* initText, const char* hangUpText);
    char reply[512] = {};
};

// A whole call: init, dial, a terminal answering through it, and the hang-up's escape and ATH0.
void ModemLine::initDialTalkAndHangUp(const char* initText, const char* hangUpText) {
    start();
    ASSERT_TRUE(open('A'));
    Shown shown;
    ASSERT_NE(api().ModemInit(&ctx, 5000, &shown.display, reply, sizeof reply, initText), 0) << shown.all();
    EXPECT_STREQ(reply, "OK");
    EXPECT_TRUE(shown.has(initText)) << "the command as sent, " << shown.all();
    EXPECT_TRUE(shown.has("OK")) << shown.all();

    int st = 0;
    versionOf(api(), &ctx, 'A', &st);
    EXPECT_EQ(st, TARVEX_TIMEOUT) << "no call yet: the modem is not the line";

    shown.lines.clear();
    ASSERT_NE(api().ModemDial(&ctx, 60000, &shown.display, reply, sizeof reply, "ATDT", "555-1234"), 0) << shown.all();
    EXPECT_STREQ(reply, "CONNECT 57600");
    EXPECT_TRUE(shown.has("ATDT555-1234")) << shown.all();
    EXPECT_EQ(versionOf(api(), &ctx, 'B', &st).rfind("KV450", 0), 0u) << "status " << st;
    EXPECT_EQ(int(ctx.ackPause), 1);

    shown.lines.clear();
    ASSERT_NE(api().ModemHangUp(&ctx, 60000, &shown.display, reply, sizeof reply, hangUpText), 0) << shown.all();
    EXPECT_STREQ(reply, "OK");
    ASSERT_GE(shown.lines.size(), 2u) << shown.all();
    EXPECT_EQ(shown.lines[0], "+++") << shown.all();
    EXPECT_EQ(shown.lines[1], "OK") << "the escape was taken, " << shown.all();
    EXPECT_TRUE(shown.has("ATH0")) << shown.all();
    versionOf(api(), &ctx, 'B', &st);
    EXPECT_EQ(st, TARVEX_TIMEOUT) << "the call is down";
}

// The init string shortens the escape's guard time (S12, in fiftieths of a second) below the
// hang-up text's half-second pauses.
TEST_F(ModemLine, InitDialTalkAndHangUp) {
    initDialTalkAndHangUp("ATE1V1X4Q0&C1&D2 S7=255 S0=0 S12=5", "~+++~ATH0");
}

// A new location's own texts against the modem's own second of guard time (slow set).
TEST_F(ModemLine, InitDialTalkAndHangUpWithTheDefaultTexts) {
    initDialTalkAndHangUp(kInit, "~~~+++~~~ATH0");
}

// Before the call is up a terminal request would only reach the modem's command line: the link
// keeps it off the wire, so no half command ("A" of an address, "T" of a sequence number) can
// spoil the dial that follows.
TEST_F(ModemLine, RequestsBeforeTheCallLeaveTheModemsCommandLineAlone) {
    start();
    ASSERT_TRUE(open('A'));
    Shown shown;
    ASSERT_NE(init(shown), 0) << shown.all();
    const uint64_t heard = front->bytesFromPc();
    int st = 0;
    for (char a : std::string("ABCDE")) {
        versionOf(api(), &ctx, a, &st);
        EXPECT_EQ(st, TARVEX_TIMEOUT) << a;
    }
    const std::string dial = "ATDT5551234";
    ASSERT_NE(api().ModemDial(&ctx, 60000, &shown.display, reply, sizeof reply, "ATDT", "5551234"), 0) << shown.all();
    EXPECT_STREQ(reply, "CONNECT 57600");
    // The modem answered the dial, so it has read all that came before it.
    EXPECT_EQ(front->bytesFromPc() - heard, dial.size() + 1) << "the dial and its carriage return only";
    EXPECT_EQ(versionOf(api(), &ctx, 'B', &st).rfind("KV450", 0), 0u) << "status " << st;
}

// Each failing outcome ends the wait at once with the modem's word in the reply.
TEST_F(ModemLine, DialFailuresEndWithTheModemsAnswer) {
    start();
    ASSERT_TRUE(open('A'));
    Shown shown;
    ASSERT_NE(init(shown), 0) << shown.all();
    struct Case { const char* dial; const char* number; const char* answer; };
    const Case cases[] = {
        {"ATDT", "5550100", "BUSY"},
        {"ATDT", "5550199", "NO CARRIER"},
        {"ATY", nullptr, "ERROR"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        const auto t0 = std::chrono::steady_clock::now();
        EXPECT_EQ(api().ModemDial(&ctx, 20000, &shown.display, reply, sizeof reply, c.dial, c.number), 0);
        EXPECT_STREQ(reply, c.answer);
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
    }
    // A modem that says nothing: the time limit ends the wait.
    EXPECT_EQ(api().ModemInit(&ctx, 300, &shown.display, reply, sizeof reply, "ATQ1"), 0);
}

TEST_F(ModemLine, TheScenarioMakesANumberBusy) {
    std::string err;
    ASSERT_TRUE(sim::Scenario::parse("busy 555-0111\nterminal F KV410\n", ".", line, &err)) << err;
    start();
    ASSERT_TRUE(open('A'));
    Shown shown;
    ASSERT_NE(init(shown), 0);
    EXPECT_EQ(api().ModemDial(&ctx, 5000, &shown.display, reply, sizeof reply, "ATDT5550111", nullptr), 0);
    EXPECT_STREQ(reply, "BUSY");
}

// "Wait for Call": auto-answer on the second ring; ModemEcho reports the picked-up call as 2
// and the line then carries the terminal protocol.
TEST_F(ModemLine, AutoAnswerOnTheSecondRingIsSeenByEchoAsTwo) {
    start();
    ASSERT_TRUE(open('A'));
    Shown shown;
    ASSERT_NE(init(shown), 0);
    char echo[256];
    EXPECT_EQ(api().ModemEcho(&ctx, echo, sizeof echo), 0) << "nothing yet";
    EXPECT_STREQ(echo, "");
    ASSERT_NE(api().ModemATCmd(&ctx, "ATS0=2"), 0);
    std::string text;
    int r = 0;
    ASSERT_TRUE(waitFor([&] {
        r = api().ModemEcho(&ctx, echo, sizeof echo);
        text += echo;
        return r != 0 && text.find("OK") != std::string::npos;
    }, 30000)) << text;
    EXPECT_EQ(r, 1) << "modem text, no call";

    front->incomingCall();
    int seen = 0;
    text.clear();
    ASSERT_TRUE(waitFor([&] {
        seen = api().ModemEcho(&ctx, echo, sizeof echo);
        text += echo;
        return seen == 2;
    }, 30000)) << text;
    EXPECT_NE(text.find("RING"), std::string::npos) << text;
    EXPECT_NE(text.find("CONNECT"), std::string::npos) << text;
    int st = 0;
    EXPECT_EQ(versionOf(api(), &ctx, 'C', &st).rfind("KV480", 0), 0u) << "status " << st;
}

TEST_F(ModemLine, EchoHandsOutLongTextInPiecesWithoutLosingAny) {
    start();
    ASSERT_TRUE(open('A'));
    ASSERT_NE(api().ModemATCmd(&ctx, "ATI1"), 0);
    std::string text;
    char small[6];
    waitFor([&] {
        const int r = api().ModemEcho(&ctx, small, sizeof small);
        EXPECT_LE(std::strlen(small), sizeof small - 1);
        text += small;
        return r != 0 && text.find("OK") != std::string::npos;
    }, 30000);
    EXPECT_NE(text.find("ATI1\r"), std::string::npos) << text;
    EXPECT_NE(text.find("Tarvex line modem"), std::string::npos) << text;
    EXPECT_NE(text.find("OK"), std::string::npos) << text;
}

TEST_F(ModemLine, ModemCallsNeedAnOpenSerialLine) {
    start();
    Shown shown;
    EXPECT_EQ(api().ModemInit(&ctx, 500, &shown.display, reply, sizeof reply, kInit), 0);
    EXPECT_EQ(api().ModemATCmd(&ctx, "AT"), 0);
    ASSERT_NE(api().SetupEx(&ctx, kCom, 'A', '1', 'N'), 0);
    EXPECT_EQ(api().ModemInit(&ctx, 500, &shown.display, reply, sizeof reply, kInit), 0) << "chosen, not open";
    EXPECT_TRUE(shown.lines.empty());
}

}  // namespace
