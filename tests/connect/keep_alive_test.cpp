#include "ops/keep_alive.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using ops::KeepAliveOutcome;

// A line of terminals as the probe sees it: what the terminal list shows and what each terminal
// answers now (absent = silent).
struct FakeLine {
    core::Int32LE flags[32] = {};
    std::map<char, std::string> listed;
    std::map<char, std::string> answers;
    std::vector<char> asked;

    ops::KeepAliveLine View() {
        ops::KeepAliveLine line;
        line.addressFlags = flags;
        line.listedVersion = [this](char l) { return listed.count(l) ? listed[l] : std::string(); };
        line.askVersion = [this](char l, std::string& v) {
            asked.push_back(l);
            if (!answers.count(l)) {
                v = "stale";  // a failed call's buffer is not to be trusted
                return 130;
            }
            v = answers[l];
            return 1;
        };
        return line;
    }
    // A full tick with the guards open; Skipped when the guards keep the probe away.
    KeepAliveOutcome Tick(uint32_t& mark) {
        EXPECT_TRUE(ops::KeepAliveEnter(mark, {false, true, false}));
        return ops::KeepAliveProbe(mark, View());
    }
};

TEST(KeepAlive, EachGuardKeepsTheProbeAwayAndMarksTheTickActive) {
    const ops::KeepAliveGuards closed[] = {
        {true, true, false}, {false, false, false}, {false, true, true}};
    for (const auto& g : closed) {
        uint32_t mark = 0;
        EXPECT_FALSE(ops::KeepAliveEnter(mark, g));
        EXPECT_EQ(mark, 1u);
    }
    uint32_t mark = 1;
    EXPECT_TRUE(ops::KeepAliveEnter(mark, {false, true, false}));
    EXPECT_EQ(mark, 2u);
}

TEST(KeepAlive, AnsweringTerminalsWithUnchangedTextsKeepTheLineQuiet) {
    FakeLine line;
    line.flags[0] = line.flags[1] = 1;
    line.listed = line.answers = {{'A', "KV410 V1.0"}, {'B', "KV450 V2.1"}};
    line.answers['B'] = "kv450 v2.1";  // case does not count
    uint32_t mark = 0;
    for (int t = 0; t < 3; ++t) EXPECT_EQ(line.Tick(mark), KeepAliveOutcome::Quiet);
    EXPECT_EQ(line.asked, (std::vector<char>{'A', 'B', 'A', 'B', 'A', 'B'}));
}

TEST(KeepAlive, AReplacedTerminalRefreshesTheListAndStopsAsking) {
    FakeLine line;
    line.flags[0] = line.flags[1] = line.flags[25] = 1;  // A, B and "0"
    line.listed = {{'A', "KV410 V1.0"}, {'B', "KV450 V2.1"}, {'0', "KV480 V1"}};
    line.answers = {{'A', "HN800 V1.0"}, {'B', "KV450 V2.1"}, {'0', "KV480 V1"}};
    uint32_t mark = 0;
    EXPECT_EQ(line.Tick(mark), KeepAliveOutcome::RefreshTerminals);
    EXPECT_EQ(line.asked, std::vector<char>{'A'});
    EXPECT_EQ(mark & 1u, 1u);
}

TEST(KeepAlive, OneOfTwoGoingSilentRefreshesTheList) {
    FakeLine line;
    line.flags[0] = line.flags[1] = 1;
    line.listed = line.answers = {{'A', "KV410 V1.0"}, {'B', "KV450 V2.1"}};
    line.answers.erase('B');
    uint32_t mark = 0;
    EXPECT_EQ(line.Tick(mark), KeepAliveOutcome::RefreshTerminals);
}

TEST(KeepAlive, BothSilentDropTheLineAtTheSecondSilentTick) {
    FakeLine line;
    line.flags[0] = line.flags[1] = 1;  // listed without version texts, as a refresh left them
    uint32_t mark = 1;                  // the refresh after the connect was a command
    EXPECT_EQ(line.Tick(mark), KeepAliveOutcome::Quiet);
    EXPECT_EQ(line.Tick(mark), KeepAliveOutcome::Disconnect);
}

TEST(KeepAlive, ACommandBetweenSilentTicksKeepsTheLine) {
    FakeLine line;
    line.flags[0] = 1;
    uint32_t mark = 1;
    EXPECT_EQ(line.Tick(mark), KeepAliveOutcome::Quiet);
    mark |= 1u;  // the user ran a command
    EXPECT_EQ(line.Tick(mark), KeepAliveOutcome::Quiet);
    EXPECT_EQ(line.Tick(mark), KeepAliveOutcome::Disconnect);
}

TEST(KeepAlive, ASkippedTickCountsAsActivity) {
    FakeLine line;
    line.flags[0] = 1;
    uint32_t mark = 0;
    EXPECT_FALSE(ops::KeepAliveEnter(mark, {true, true, false}));  // a command was running
    EXPECT_EQ(line.Tick(mark), KeepAliveOutcome::Quiet);
    EXPECT_EQ(line.Tick(mark), KeepAliveOutcome::Disconnect);
}

TEST(KeepAlive, ListedVersionFindsTheHeaderLineOnly) {
    const std::vector<std::string> lines = {
        "0:\\\rKV480 V1", "A:\\\rKV410 V1.0", "A:\\DATA.TXT\v120", "B:\\\r", "c:\\\rlower"};
    EXPECT_EQ(ops::ListedVersion(lines, 'A'), "KV410 V1.0");
    EXPECT_EQ(ops::ListedVersion(lines, '0'), "KV480 V1");
    EXPECT_EQ(ops::ListedVersion(lines, 'B'), "");
    EXPECT_EQ(ops::ListedVersion(lines, 'C'), "lower");
    EXPECT_EQ(ops::ListedVersion(lines, 'D'), "");
}

}  // namespace
