// The terminal commands' line steps: the pure rules as tables, the calls through the real link
// library against the in-process simulator over TCP loopback.
#include "core/address.h"
#include "ops/terminal_commands.h"
#include "tarvex.h"
#include "tarvex/sim/sim.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

using tarvex::sim::Model;

namespace {

TEST(RunName, IsTheNameUpToItsFirstDot) {
    // The name is cut at the first dot, not the last: "A.B.EXE" is sent as "A". A name without a
    // dot is sent whole, and the case of the letters is kept.
    const struct { const char* program; const char* sent; } cases[] = {
        {"MAIN.EXE", "MAIN"}, {"Terminal", "Terminal"}, {"A.B.EXE", "A"}, {"TOOL.Exe", "TOOL"},
    };
    for (const auto& c : cases) EXPECT_EQ(ops::RunNameOf(c.program), c.sent) << c.program;
}

TEST(ProgramLine, OffersFilesWithInformationEndingInExeInAnyCase) {
    // A null name means the line is not offered. The vertical tab parts the file name from its
    // information, and the ending is tested on the name before it, dot included, so "EXE" and
    // "MAIN.EXEC" both fail. The header row ends in ".exe" too, so the ending alone is not enough
    // to accept a line.
    const struct { const char* line; char letter; const char* name; } cases[] = {
        {"A:\\MAIN.EXE\v1200", 'A', "MAIN.EXE"},
        {"A:\\TOOL.Exe\vU300", 'A', "TOOL.Exe"},  // in use: still offered
        {"A:\\.exe\v1", 'A', ".exe"},
        {"A:\\TOOL.EXE", 'A', nullptr},           // listed without information
        {"B:\\MAIN.EXE\v1200", 'A', nullptr},     // another terminal's
        {"A:\\DATA.TXT\v5", 'A', nullptr},
        {"A:\\EXE\v5", 'A', nullptr},
        {"A:\\MAIN.EXEC\v5", 'A', nullptr},
        {"A:\\\rKV450 X.exe\v1", 'A', nullptr},   // a header is never a program
        {"A:\\", 'A', nullptr},
    };
    for (const auto& c : cases) {
        // On a refusal only the return value is tested; what name then holds is left open.
        std::string name = "untouched";
        const bool offered = ops::ProgramNameOfLine(c.line, c.letter, &name);
        EXPECT_EQ(offered, c.name != nullptr) << c.line;
        if (c.name) {
            EXPECT_EQ(name, c.name) << c.line;
        }
    }
}

TEST(ClockRules, DaysOfTheMonthFollowTheLeapYearRules) {
    // 2100 lies beyond the years the dialog offers, but the rule must still see that it is not a
    // leap year. The months 0 and 13 give 0 days, so an invalid month has no valid day.
    const struct { int year, month, days; } cases[] = {
        {1900, 2, 28}, {2099, 2, 28}, {2000, 2, 29}, {2004, 2, 29}, {2001, 2, 28}, {2100, 2, 28},
        {2001, 1, 31}, {2001, 4, 30}, {2001, 9, 30}, {2001, 12, 31}, {2001, 0, 0}, {2001, 13, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(ops::DaysInMonth(c.year, c.month), c.days) << c.year << "-" << c.month;
}

TEST(ClockRules, ClockTextIsFourteenDigitsWithoutSeparators) {
    ops::ClockSetting midnight;
    // Only the date is set: the time of a new ClockSetting is zero, which gives the six zeros at
    // the end.
    midnight.year = 2006; midnight.month = 1; midnight.day = 1;
    EXPECT_EQ(ops::ClockTextOf(midnight), "20060101000000");
    // The values are year, month, day, hour, minute, second and currentOnly. One-digit values are
    // padded, so 3, 9, 5 and 7 become 03, 09, 05 and 07. The flag leaves no trace in the text.
    ops::ClockSetting s{2006, 3, 9, 14, 5, 7, false};
    EXPECT_EQ(ops::ClockTextOf(s), "20060309140507");
    ops::ClockSetting last{2099, 12, 31, 23, 59, 59, true};
    EXPECT_EQ(ops::ClockTextOf(last), "20991231235959");
}

TEST(Addresses, CurrentOrAllEnabledInIndexOrder) {
    core::Int32LE flags[32] = {};
    // Set in the order 0, C, A to show that the result follows the index and not the order of
    // choosing: letters come before digits.
    for (char a : {'0', 'C', 'A'}) flags[core::AddressIndexChecked(a)] = 1;
    flags[core::AddressIndexChecked('6')] = -1;  // any non-zero value is "in use"
    EXPECT_EQ(ops::ChosenAddresses(flags, 'C', false), (std::vector<char>{'A', 'C', '0', '6'}));
    EXPECT_EQ(ops::ChosenAddresses(flags, 'C', true), (std::vector<char>{'C'}));
    EXPECT_EQ(ops::ChosenAddresses(flags, '0', true), (std::vector<char>{'0'}));
    EXPECT_TRUE(ops::ChosenAddresses(flags, 'B', true).empty());  // not in use: nothing sent
}

// A request sent again (same sequence number and bytes) counts once; the sequence numbers are
// then left out: "A #12 'X' [4] MAIN" becomes "A 'X' [4] MAIN".
std::vector<std::string> WithoutRetransmissions(const std::vector<std::string>& raw) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        // Compared while the sequence numbers are still there: the same command given twice has
        // two numbers and is kept twice, while a repeat has the same one and is dropped.
        if (i > 0 && raw[i] == raw[i - 1]) continue;
        const std::string& s = raw[i];
        // For "A #12 'X' [4] MAIN" hash is 1, and the search from 3 skips the space that " #"
        // begins with and finds the one at 5. "A" and " 'X' [4] MAIN" are then joined. The line
        // must have a number followed by a space.
        const std::size_t hash = s.find(" #");
        const std::size_t after = s.find(' ', hash + 2);
        out.push_back(s.substr(0, hash) + s.substr(after));
    }
    return out;
}

// The calls on a simulated line; every request the terminals see is kept, without its
// sequence number ("A 'X' [4] MAIN", "A 'k'" for an acknowledgement).
class CommandsOnTheLine : public ::testing::Test {
protected:
    void SetUp() override {
        // A receives the commands and owns a program that can be run; C is there only for the
        // round trips in requests().
        line.add('A', Model::KV450).putFile("MAIN.EXE", std::string(100, 'x'));
        line.add('C', Model::HN700);
        // Set before the server starts, so no request is missed. The lines starting with " > " are
        // the requests, and the mutex guards the log between the serving side and the test.
        line.setLog([this](const std::string& s) {
            if (s.rfind(" > ", 0) != 0) return;
            std::lock_guard<std::mutex> lock(mutex);
            log.push_back(s.substr(3));
        });
        server = std::make_unique<tarvex::sim::Server>(line);
        // Port 0 lets the system pick a free port, so tests running side by side do not collide;
        // the call returns the port to connect to.
        const int port = server->startTcp(0);
        ASSERT_GT(port, 0);
        ASSERT_NE(Tarvex_Init(&ctx), 0);
        ASSERT_NE(Tarvex_TcpIp(&ctx, "127.0.0.1", std::to_string(port).c_str(), "0.3"), 0);
        ASSERT_NE(Tarvex_Connect(&ctx), 0);
        requests();  // whatever the connect asked
    }
    void TearDown() override {
        // The client leaves before the server stops. The server has to stop here and not in its
        // destructor, since log and mutex are declared after it and are destroyed first, while the
        // log callback uses both.
        Tarvex_Disconnect(&ctx);
        Tarvex_Done(&ctx);
        server->stop();
    }
    // The requests since the last call. A round trip to another terminal first, so that a
    // notification sent last (an acknowledgement) has reached the log.
    std::vector<std::string> requests() {
        char buf[TARVEX_TEXT_ROOM];
        uint8_t len = 255;
        Tarvex_GetVersion(&ctx, 'C', buf, &len);
        // Locked only after the round trip: the callback needs this mutex to record the requests
        // of that very call.
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<std::string> out;
        // Requests to C are dropped, whatever they are, so a test has to send its commands to
        // another terminal.
        for (const std::string& r : WithoutRetransmissions(log))
            if (r.rfind("C ", 0) != 0) out.push_back(r);
        log.clear();
        return out;
    }
    template <class F>
    auto terminal(char a, F f) {
        // The decltype only finds the type f returns and does not call it. The value is copied out
        // while inspect has the terminal, so f should return a value and not a reference, of a
        // type that can be made empty first.
        decltype(f(*line.terminal(a))) out{};
        line.inspect(a, [&](const tarvex::sim::Terminal& t) { out = f(t); });
        return out;
    }

    tarvex::sim::Line line;
    std::unique_ptr<tarvex::sim::Server> server;
    TarvexContext ctx{};
    std::mutex mutex;
    std::vector<std::string> log;
};

TEST_F(CommandsOnTheLine, RunSendsTheNameWithoutExtensionAndAcknowledgesTheYes) {
    EXPECT_EQ(ops::RunProgram(&ctx, 'A', "MAIN.EXE"), TARVEX_ACK);
    EXPECT_EQ(requests(), (std::vector<std::string>{"A 'X' [4] MAIN", "A 'k'"}));
    EXPECT_EQ(ops::RunProgram(&ctx, 'A', "Terminal"), TARVEX_ACK);
    EXPECT_EQ(requests(), (std::vector<std::string>{"A 'X' [8] Terminal", "A 'k'"}));
    // The terminal receives the names already cut, so the extension is missing here too.
    EXPECT_EQ(terminal('A', [](const auto& t) { return t.runs; }),
              (std::vector<std::string>{"MAIN", "Terminal"}));
}

TEST_F(CommandsOnTheLine, RefusedRunIsTheStatusAndNotAcknowledged) {
    // A has no such program and refuses. Its no comes back as the result, and as only a yes is
    // acknowledged, no 'k' follows.
    EXPECT_EQ(ops::RunProgram(&ctx, 'A', "NOPE.EXE"), TARVEX_NO);
    EXPECT_EQ(requests(), (std::vector<std::string>{"A 'X' [4] NOPE"}));
}

TEST_F(CommandsOnTheLine, ResetIsNeverAcknowledged) {
    EXPECT_EQ(ops::ResetTerminal(&ctx, 'A'), TARVEX_ACK);
    // Comparing the whole list shows that no 'k' came after the reset, although the terminal
    // accepted it.
    EXPECT_EQ(requests(), (std::vector<std::string>{"A 'A'"}));
    EXPECT_EQ(terminal('A', [](const auto& t) { return t.resets; }), 1);
}

TEST_F(CommandsOnTheLine, ClockGoesAsFourteenDigitsAndTheYesIsAcknowledged) {
    EXPECT_EQ(ops::SetTerminalClock(&ctx, 'A', "20060101000000"), TARVEX_ACK);
    EXPECT_EQ(requests(), (std::vector<std::string>{"A 'M' [14] 20060101000000", "A 'k'"}));
    EXPECT_EQ(terminal('A', [](const auto& t) { return t.clock().substr(0, 12); }), "200601010000");

    // The first text is one digit short. The second has the right length, 14, but holds
    // separators, so both the length and the characters are tested. Neither may reach the line.
    EXPECT_EQ(ops::SetTerminalClock(&ctx, 'A', "2006010100000"), TARVEX_ERROR);  // 13 digits
    EXPECT_EQ(ops::SetTerminalClock(&ctx, 'A', "2006-1-1 00:00"), TARVEX_ERROR);
    EXPECT_TRUE(requests().empty());
}

TEST_F(CommandsOnTheLine, SilentTerminalAnswersTimeoutToEveryCommand) {
    line.edit('A', [](tarvex::sim::Terminal& t) { t.silent = true; });
    EXPECT_EQ(ops::RunProgram(&ctx, 'A', "MAIN.EXE"), TARVEX_TIMEOUT);
    EXPECT_EQ(ops::ResetTerminal(&ctx, 'A'), TARVEX_TIMEOUT);
    EXPECT_EQ(ops::SetTerminalClock(&ctx, 'A', "20060101000000"), TARVEX_TIMEOUT);
    // The requests themselves are logged, as a silent terminal still sees them. Without a yes
    // there must be no acknowledgement among them.
    for (const std::string& r : requests()) EXPECT_EQ(r.find("'k'"), std::string::npos) << r;
}

}  // namespace
