// The simulator's Hayes modem on its own: the escape's guard time and the dialogue rules that
// the link library's modem calls lean on.
#include "tarvex/sim/modem_front.h"

#include <gtest/gtest.h>
#include <string>

using tarvex::sim::ModemFront;
using Clock = ModemFront::Clock;
using Ms = std::chrono::milliseconds;

namespace {

struct Rig {
    ModemFront modem{ModemFront::Options{}};
    Clock::time_point t = Clock::now();
    std::string pc;    // what the PC received
    std::string line;  // what reached the line

    void send(const std::string& s, Ms after = Ms(0)) {
        t += after;
        ModemFront::Bytes toPc, toLine;
        modem.fromPc(reinterpret_cast<const uint8_t*>(s.data()), s.size(), t, toPc, toLine);
        pc.append(toPc.begin(), toPc.end());
        line.append(toLine.begin(), toLine.end());
    }
    void wait(Ms ms) {
        const auto end = t + ms;
        while (auto next = modem.nextEvent()) {
            if (*next > end) break;
            t = *next;
            run();
        }
        t = end;
        run();
    }
    void run() {
        ModemFront::Bytes toPc, toLine;
        modem.poll(t, toPc, toLine);
        pc.append(toPc.begin(), toPc.end());
        line.append(toLine.begin(), toLine.end());
    }
    void online() {
        send("ATDT123\r");
        wait(Ms(2000));
        ASSERT_TRUE(modem.online()) << pc;
        pc.clear();
    }
};

// "+++" is an escape only with a second's silence before it, the three within the guard time of
// each other and nothing after it for a second; otherwise it is data for the line.
TEST(ModemFront, EscapeNeedsTheGuardTimeOnBothSides) {
    struct Case { const char* name; Ms before; Ms between; const char* after; bool escapes; };
    const Case cases[] = {
        {"guarded", Ms(1100), Ms(10), "", true},
        {"no silence before", Ms(200), Ms(10), "", false},
        {"too slow", Ms(1100), Ms(1100), "", false},
        {"data right after", Ms(1100), Ms(10), "ATH0\r", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig r;
        r.online();
        r.send("x");
        r.send("+", c.before);
        r.send("+", c.between);
        r.send("+", c.between);
        if (*c.after) r.send(c.after, Ms(50));
        r.wait(Ms(1500));
        EXPECT_EQ(r.modem.online(), !c.escapes) << r.pc;
        EXPECT_EQ(r.modem.callUp(), true);
        EXPECT_EQ(r.pc.find("OK") != std::string::npos, c.escapes) << r.pc;
        EXPECT_EQ(r.line, c.escapes ? std::string("x") : std::string("x+++") + c.after);
    }
}

TEST(ModemFront, HangUpAfterTheEscapeAndResultForms) {
    Rig r;
    r.online();
    r.wait(Ms(1100));
    r.send("+++");
    r.wait(Ms(1100));
    r.send("ATH0\r");
    EXPECT_FALSE(r.modem.callUp());
    EXPECT_NE(r.pc.find("ATH0\r\r\nOK\r\n"), std::string::npos) << "echo, then the verbose result";

    r.pc.clear();
    r.send("ATE0V0\r");
    r.send("ATX\r");
    r.send("ATS7?\r");
    EXPECT_EQ(r.pc, "ATE0V0\r0\r0\r\r\n000\r\n0\r") << "numeric results, no more echo";
    r.pc.clear();
    r.send("noise ATDT5\r");
    r.send("AT\r");
    EXPECT_EQ(r.pc, "3\r") << "a key while dialling abandons it: NO CARRIER";
}

TEST(ModemFront, RingsUntilTheSetNumberOfRingsThenAnswers) {
    Rig r;
    r.send("ATS0=2\r");
    r.pc.clear();
    r.modem.incomingCall(r.t);
    r.wait(Ms(1000));
    EXPECT_EQ(r.pc, "\r\nRING\r\n");
    EXPECT_FALSE(r.modem.callUp());
    r.wait(Ms(2000));
    EXPECT_EQ(r.pc, "\r\nRING\r\n\r\nRING\r\n\r\nCONNECT 9600\r\n");
    EXPECT_TRUE(r.modem.online());
    EXPECT_EQ(r.modem.calls(), 1u);
}

}  // namespace
