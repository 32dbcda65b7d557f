// The echo wait against a clock and a modem of the test's own: when it stops, what it shows, and
// the tick counter's wrap.
#include "dial/echo_loop.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

using namespace dial;

namespace {

// Each echo call takes stepMs of the clock and hands out the next scripted reply (then silence).
struct FakeModem {
    struct Reply { std::string text; int result; };
    std::deque<Reply> replies;
    std::uint32_t now = 0;
    std::uint32_t stepMs = 100;
    int calls = 0;
    std::vector<std::string> shown;

    EchoSource source() {
        EchoSource s;
        s.echo = [this](char* buf, int size) {
            ++calls;
            now += stepMs;
            if (replies.empty()) { buf[0] = 0; return 0; }
            Reply r = replies.front();
            replies.pop_front();
            std::strncpy(buf, r.text.c_str(), static_cast<std::size_t>(size - 1));
            buf[size - 1] = 0;
            return r.result;
        };
        s.show = [this](const char* t) { shown.emplace_back(t); };
        s.tick = [this] { return now; };
        return s;
    }
    // The same, its pauses taken from the clock and recorded.
    EchoSource pacedSource() {
        EchoSource s = source();
        s.pause = [this](std::uint32_t ms) {
            pauses.push_back(ms);
            now += ms;
        };
        return s;
    }
    std::vector<std::uint32_t> pauses;
};

TEST(EchoUntilAnswer, StopsAtTheFirstAnswerAfterTheBurst) {
    FakeModem m;
    m.replies = {{"ATI\r\n", 1}, {"KV modem\r\n", 1}, {"OK\r\n", 1}, {"late", 1}};
    char buf[kEchoBufferSize];
    EXPECT_EQ(EchoUntilAnswer(m.source(), buf), 1);
    // The inner pass reads on while text keeps coming and ends on the first empty echo.
    EXPECT_EQ(m.calls, 5);
    EXPECT_EQ(m.replies.size(), 0u);
    m.replies = {{"OK\r\n", 1}};
    m.calls = 0;
    EXPECT_EQ(EchoUntilAnswer(m.source(), buf), 1);
    EXPECT_EQ(m.calls, 2) << "the reply, then one empty echo";
}

TEST(EchoUntilAnswer, SilentModemEndsAfter5000Ms) {
    FakeModem m;
    const std::uint32_t started = m.now;
    char buf[kEchoBufferSize];
    EXPECT_EQ(EchoUntilAnswer(m.source(), buf), 0);
    EXPECT_EQ(m.now - started, 5000u);
    EXPECT_EQ(m.calls, 50);
}

TEST(EchoUntilAnswer, TextWithResultZeroDoesNotEndTheWait) {
    FakeModem m;
    m.replies = {{"noise", 0}};
    m.stepMs = 1000;
    char buf[kEchoBufferSize];
    EXPECT_EQ(EchoUntilAnswer(m.source(), buf), 0);
    EXPECT_EQ(m.now, 5000u);
    EXPECT_EQ(m.shown.front(), "noise");
}

TEST(EchoUntilAnswer, WrappedCounterRestartsTheWait) {
    FakeModem m;
    m.now = 0xFFFFFFFFu - 1000;  // wraps on the 11th call
    char buf[kEchoBufferSize];
    EXPECT_EQ(EchoUntilAnswer(m.source(), buf), 0);
    // 10 calls before the wrap, then the start moves to the wrapped tick and 5000 ms run from it.
    EXPECT_EQ(m.calls, 11 + 50);
}

TEST(EchoLoop, DetectionWaitsForThePickedUpCall) {
    FakeModem m;
    m.replies = {{"RING\r\n", 1}, {"", 0}, {"RING\r\n", 1}, {"", 0}, {"CONNECT 9600\r\n", 2}, {"x", 1}};
    std::uint32_t mark = m.now;
    char buf[kEchoBufferSize];
    const std::uint32_t first = m.now;
    EXPECT_EQ(EchoLoop(m.source(), buf, mark, EchoUntil::PickedUp), 2)
        << "text after CONNECT in the same pass keeps the pick-up";
    EXPECT_TRUE(m.replies.empty());
    EXPECT_EQ(m.now - first, 700u) << "ends with the pass that saw it";

    m.replies = {{"RING\r\n", 1}, {"", 0}, {"CONNECT\r\n", 2}};
    mark = m.now;
    EXPECT_EQ(EchoLoop(m.source(), buf, mark, EchoUntil::PickedUp), 2);

    m.replies = {{"RING\r\n", 1}};
    mark = m.now;
    const std::uint32_t started = m.now;
    EXPECT_EQ(EchoLoop(m.source(), buf, mark, EchoUntil::PickedUp), 0);
    EXPECT_EQ(m.now - started, 5000u) << "a ring alone is no pick-up";
}

// An echo that answers at once with nothing (a line without a modem): the wait still ends at its
// limit, but its passes are paced, not spun, and nothing is handed to the History for them.
TEST(EchoLoop, AnInstantSilentEchoIsPacedAndShowsNothing) {
    for (EchoUntil until : {EchoUntil::AnyAnswer, EchoUntil::PickedUp}) {
        FakeModem m;
        m.stepMs = 0;
        const EchoSource s = m.pacedSource();
        std::uint32_t mark = m.now;
        char buf[kEchoBufferSize];
        EXPECT_EQ(EchoLoop(s, buf, mark, until), 0);
        EXPECT_EQ(m.now, kEchoLimitMs);
        EXPECT_EQ(m.calls, int(kEchoLimitMs / kSilentPassMs) + 1) << "one pass each 50 ms, and the last at the limit";
        ASSERT_FALSE(m.pauses.empty());
        for (std::uint32_t p : m.pauses) EXPECT_EQ(p, kSilentPassMs);
        EXPECT_TRUE(m.shown.empty()) << m.shown.size() << " empty texts shown";
    }
    // A pass that took part of the time waits only the rest; one that took longer not at all.
    FakeModem m;
    m.stepMs = 30;
    EchoSource s = m.pacedSource();
    s.limitMs = 200;
    std::uint32_t mark = m.now;
    char buf[kEchoBufferSize];
    EchoLoop(s, buf, mark, EchoUntil::AnyAnswer);
    EXPECT_EQ(m.pauses, (std::vector<std::uint32_t>{20, 20, 20, 20}));
    m.stepMs = 60;
    m.pauses.clear();
    mark = m.now;
    EchoLoop(s, buf, mark, EchoUntil::AnyAnswer);
    EXPECT_TRUE(m.pauses.empty());
}

TEST(EchoLoop, WrapMovesTheCallersMark) {
    FakeModem m;
    m.now = 0xFFFFFF00u;
    std::uint32_t mark = m.now;
    char buf[kEchoBufferSize];
    EchoLoop(m.source(), buf, mark, EchoUntil::PickedUp);
    EXPECT_LT(mark, 0x1000u) << "the mark followed the counter round";
    EXPECT_EQ(m.now - mark, 5000u);
}

}  // namespace
