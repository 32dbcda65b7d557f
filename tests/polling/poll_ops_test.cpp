// The polling steps without any window: the passes over the addresses, one address's drain
// into the poll data file, and one tick, against a scripted line.
#include "core/platform.h"
#include "fake_poll_line.h"
#include "ops/poll.h"
#include "ops/poll_file.h"
#include "ops/poll_file_sink.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <csignal>
#include <memory>
#ifndef _WIN32
#include <sys/resource.h>
#endif
#include <vector>

namespace fs = std::filesystem;
using fakepoll::Answer;
using ops::DrainEnd;
using ops::PollPasses;

namespace {

struct Flags {
    explicit Flags(const std::string& letters) {
        for (char c : letters) flags[core::AddressIndexChecked(c)] = 1;
    }
    core::Int32LE flags[32]{};
};

// Runs ticks until polling ends (or maxTicks) and writes what each did: the letter of a polled
// address, "-" and the letter for an idle tick, "-" alone for a tick with nothing to look at,
// and "END". answersAt(tick, index) is what the polled address answered on that tick.
std::string Trace(const std::string& enabled, PollPasses passes,
                  const std::function<int(int tick, int index)>& answersAt, int maxTicks = 200) {
    const Flags f(enabled);
    std::string out;
    for (int tick = 1; tick <= maxTicks; ++tick) {
        const PollPasses::Tick t = passes.begin(f.flags);
        if (!out.empty()) out += ' ';
        if (t.kind == PollPasses::Tick::Silent) return out + "END";
        if (t.kind == PollPasses::Tick::Poll) {
            out += core::AddressLetter(t.index);
            passes.answered(answersAt(tick, t.index));
        } else {
            out += '-';
            if (t.index >= 0) out += core::AddressLetter(t.index);
        }
        passes.advance();
    }
    return out;
}

std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s + " ";
    return out;
}

int Never(int, int) { return 0; }

}  // namespace

TEST(PollPassesTest, PassesOverTheEnabledAddressesEndAfterEightSilentOnes) {
    struct Case {
        const char* name;
        std::string enabled;
        PollPasses passes;
        std::function<int(int, int)> answers;
        std::string expected;
    } cases[] = {
        {"all of A and C, in index order", "AC", PollPasses::All(), Never, Repeat("A C", 8) + "END"},
        {"current only: the other enabled address takes its tick", "AC",
         PollPasses::Only(core::AddressIndexChecked('C')), Never, Repeat("-A C", 8) + "END"},
        // Tick 5 is the third pass's A: that pass had an answer, so the count starts again and
        // eight more silent passes (4 to 11) follow.
        {"one answer resets the count", "AC", PollPasses::All(),
         [](int tick, int) { return tick == 5 ? 1 : 0; }, Repeat("A C", 11) + "END"},
        {"the last letters and the fold back", "Y6", PollPasses::All(), Never, Repeat("Y 6", 8) + "END"},
        {"a single address", "0", PollPasses::All(), Never, Repeat("0", 8) + "END"},
        {"no address enabled: each tick is a silent pass", "", PollPasses::All(), Never,
         Repeat("-", 7) + "END"},
        {"a current letter that is no address polls nothing", "A", PollPasses::Only(-1), Never,
         Repeat("-A", 8) + "END"},
    };
    for (const Case& c : cases) EXPECT_EQ(Trace(c.enabled, c.passes, c.answers), c.expected) << c.name;
}

TEST(PollPassesTest, AnAnswerInEveryPassNeverEnds) {
    const std::string trace = Trace("AC", PollPasses::All(), [](int, int index) { return index == 2 ? 1 : 0; }, 100);
    EXPECT_EQ(trace.find("END"), std::string::npos);
}

TEST(PollPassesTest, CountsPassesAndFoldsThePosition) {
    const Flags f("BD");
    PollPasses p = PollPasses::All();
    std::vector<int> polled;
    for (int i = 0; i < 6; ++i) {
        const auto t = p.begin(f.flags);
        polled.push_back(t.index);
        EXPECT_GE(p.position(), 0);
        EXPECT_LT(p.position(), 32);
        p.advance();
    }
    EXPECT_EQ(polled, (std::vector<int>{1, 3, 1, 3, 1, 3}));
    EXPECT_EQ(p.completedPasses(), 2);
    EXPECT_EQ(p.silentPasses(), 2);
}

class DrainTest : public ::testing::Test {
protected:
    void SetUp() override {
        fakepoll::Reset();
        path = fs::temp_directory_path() /
               ("tarvex-poll-ops-" + std::to_string(core::ProcessId()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".dat");
        ledgers = path;
        ledgers += ".ledgers";
        openFile(path.string(), false);
    }
    void TearDown() override {
        sink.reset();
        file.close();
        fs::remove(path);
        fs::remove_all(ledgers);
    }
    void openFile(const std::string& name, bool append) {
        sink.reset();
        ASSERT_TRUE(file.open(name, append)) << file.error();
        sink = std::make_unique<ops::PollFileSink>(file, ops::ThisProcess("test", "here"), ledgers);
    }
    std::string contents() {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void queue(char letter, std::vector<Answer> answers) {
        for (auto& a : answers) fakepoll::TheLine().answers[letter].push_back(a);
    }
    std::vector<std::string>& log() { return fakepoll::TheLine().log; }

    ops::DrainResult drain(char letter) {
        return ops::DrainAddress(&ctx, letter, *sink, [&](const std::uint8_t* b, std::size_t n) {
            seen.emplace_back(reinterpret_cast<const char*>(b), n);
        });
    }

    TarvexContext ctx{};
    fs::path path, ledgers;
    ops::PollFile file;
    std::unique_ptr<ops::PollFileSink> sink;
    std::vector<std::string> seen;
};

TEST_F(DrainTest, RecordsGoToTheFileAsReceivedEachAcknowledgedThenTheEnd) {
    std::string binary("\0\r\n\xff\x1a", 5);
    const std::string longest(ops::kPollRecordRoom, 'x');
    queue('A', {{1, "0001,IN\r\n"}, {1, binary}, {1, ""}, {1, longest}, {2, ""}});
    const ops::DrainResult r = drain('A');
    EXPECT_EQ(r.end, DrainEnd::EndOfRecords);
    EXPECT_EQ(r.answers, 5);
    EXPECT_EQ(r.records, 4);
    EXPECT_EQ(contents(), "0001,IN\r\n" + binary + longest);
    EXPECT_EQ(seen, (std::vector<std::string>{"0001,IN\r\n", binary, "", longest}));
    EXPECT_EQ(log(), (std::vector<std::string>{"P:A", "ACK:A", "P:A", "ACK:A", "P:A", "ACK:A", "P:A",
                                               "ACK:A", "P:A", "ACK:A"}));
}

TEST_F(DrainTest, ATimeOutEndsTheDrainWithoutAcknowledgement) {
    queue('C', {{1, "r1"}, {130, ""}});
    const ops::DrainResult r = drain('C');
    EXPECT_EQ(r.end, DrainEnd::TimedOut);
    EXPECT_EQ(r.answers, 1);
    EXPECT_EQ(r.lastStatus, 130);
    EXPECT_EQ(log(), (std::vector<std::string>{"P:C", "ACK:C", "P:C"}));
    EXPECT_EQ(contents(), "r1");
}

TEST_F(DrainTest, OtherAnswersAreAskedAgainUpToTheBound) {
    // Two errors, then a record and the end: the errors are asked past.
    queue('A', {{128, ""}, {129, ""}, {1, "r"}, {2, ""}});
    EXPECT_EQ(drain('A').end, DrainEnd::EndOfRecords);
    EXPECT_EQ(contents(), "r");

    // Errors only: the first ask and kPollRetryLimit asks again, then the tick moves on.
    log().clear();
    queue('B', std::vector<Answer>(10, Answer{128, ""}));
    const ops::DrainResult r = drain('B');
    EXPECT_EQ(r.end, DrainEnd::GaveUp);
    EXPECT_EQ(r.answers, 0);
    EXPECT_EQ(log(), std::vector<std::string>(1 + ops::kPollRetryLimit, "P:B"));

    // A record between errors starts the count again.
    log().clear();
    queue('C', {{128, ""}, {128, ""}, {128, ""}, {1, "x"}, {128, ""}, {128, ""}, {128, ""}, {2, ""}});
    EXPECT_EQ(drain('C').end, DrainEnd::EndOfRecords);
}

TEST_F(DrainTest, AShortWriteRejectsTheRecordAndEndsTheDrain) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    openFile("/dev/full", true);
    queue('A', {{1, "kept"}, {1, "next"}, {2, ""}});
    const ops::DrainResult r = drain('A');
    EXPECT_EQ(r.end, DrainEnd::WriteFailed);
    EXPECT_EQ(r.records, 0);
    EXPECT_NE(r.error.find("File write"), std::string::npos) << r.error;
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(log(), (std::vector<std::string>{"P:A", "NAK:A"}));
}

// A disk that fills in the middle of a record (here a file size limit) leaves none of it behind:
// the next poll appends the record whole after the ones before it.
#ifndef _WIN32  // a process's file size limit (RLIMIT_FSIZE) is POSIX only
TEST_F(DrainTest, ARecordCutShortIsTakenBackBeforeItIsRefused) {
    const std::string first = "A02427,IN,20261220,0815\r\n", second = "A02428,IN,20261220,0816\r\n";
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit cap = before;
    cap.rlim_cur = first.size() + 6;  // the second record's head fits, the rest does not
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &cap), 0);
    queue('A', {{1, first}, {1, second}, {2, ""}});
    const ops::DrainResult r = drain('A');
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(r.end, DrainEnd::WriteFailed);
    EXPECT_EQ(r.records, 1);
    EXPECT_EQ(contents(), first) << "the head of the refused record is gone again";
    EXPECT_EQ(log(), (std::vector<std::string>{"P:A", "ACK:A", "P:A", "NAK:A"}));

    // The terminal sends it again: it follows the first whole.
    fakepoll::TheLine().answers['A'].clear();
    queue('A', {{1, second}, {2, ""}});
    EXPECT_EQ(drain('A').end, DrainEnd::EndOfRecords);
    EXPECT_EQ(contents(), first + second);
}
#endif

TEST_F(DrainTest, ATickPollsTheAddressOfThePassAndMovesOn) {
    const Flags f("AC");
    PollPasses passes = PollPasses::All();
    queue('A', {{1, "a1"}, {2, ""}});
    queue('C', {{1, "c1"}, {1, "c2"}, {2, ""}});
    std::string shown;
    const auto onAddress = [&](char letter) { shown += letter; };
    const auto onRecord = [&](const std::uint8_t* b, std::size_t n) { seen.emplace_back(reinterpret_cast<const char*>(b), n); };

    const ops::PollStep first = ops::PollTick(passes, &ctx, f.flags, *sink, onAddress, onRecord);
    EXPECT_EQ(first.tick.kind, PollPasses::Tick::Poll);
    EXPECT_EQ(first.drain.records, 1);
    const ops::PollStep second = ops::PollTick(passes, &ctx, f.flags, *sink, onAddress, onRecord);
    EXPECT_EQ(second.drain.records, 2);
    EXPECT_EQ(shown, "AC");
    EXPECT_EQ(contents(), "a1c1c2");
    EXPECT_EQ(passes.answers(), 5);

    // Current only: C's tick polls, A's tick passes without a call.
    log().clear();
    PollPasses onlyC = PollPasses::Only(2);
    const ops::PollStep idle = ops::PollTick(onlyC, &ctx, f.flags, *sink, onAddress, onRecord);
    EXPECT_EQ(idle.tick.kind, PollPasses::Tick::Idle);
    EXPECT_EQ(idle.tick.index, 0);
    EXPECT_TRUE(log().empty());
    ops::PollTick(onlyC, &ctx, f.flags, *sink, onAddress, onRecord);
    EXPECT_EQ(log(), (std::vector<std::string>{"P:C"}));
    EXPECT_EQ(shown, "ACC");
}
