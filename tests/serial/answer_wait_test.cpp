// How long the library waits for an answer on a serial line: a try that hears nothing ends after
// the request's wire time, the terminal's turn and a small margin; an answer on its way is waited
// for as long as its own length byte says, however slow the line.
#include "sim_on_pty.h"

#include <atomic>
#include <chrono>
#include <ostream>
#include <string>

using namespace tarvex;
using namespace tarvex::test;

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

// The first-byte wait of a 7-byte request (a bell) at 8N1, worked out from the documented rule:
// 1.25 x wire time of the request + 200 ms turn + 4 character times + 20 ms.
double firstByteMs(int baud) {
    const double charMs = 10.0 * 1000.0 / baud;
    return 1.25 * 7 * charMs + 200 + 4 * charMs + 20;
}

struct Rate {
    int baud;
    char code;  // the location's baud code
};
const Rate kRates[] = {{9600, '7'}, {1200, '4'}};
void PrintTo(const Rate& r, std::ostream* os) { *os << r.baud << " bit/s"; }
std::string rateName(const ::testing::TestParamInfo<Rate>& p) { return std::to_string(p.param.baud); }

class AnswerWait : public SimOnPty, public ::testing::WithParamInterface<Rate> {
protected:
    void startAt(const Rate& r) {
        options.rate = {r.baud, 1, 'N'};
        start();
        ASSERT_TRUE(open(r.code));
    }
};

// Nothing answers: three tries of one first-byte wait each, not three waits for the longest answer
// the line could carry (9 s at 1200 bit/s before).
TEST_P(AnswerWait, ASilentTerminalTimesOutAfterThreeShortTries) {
    line.edit('A', [](sim::Terminal& t) { t.silent = true; });
    startAt(GetParam());
    const uint64_t heardBefore = line.stats().framesIn;
    const auto t0 = Clock::now();
    EXPECT_EQ(api().BELL(&ctx, 'A'), TARVEX_TIMEOUT);
    const double took = msSince(t0);
    EXPECT_EQ(line.stats().framesIn - heardBefore, 3u) << "the same request, three times";
    const double budget = 3 * firstByteMs(GetParam().baud);
    EXPECT_LT(took, 2 * budget) << "budget " << budget << " ms";
    EXPECT_EQ(int(ctx.lineOpen), 1);
    // The line is still good for a terminal that answers.
    EXPECT_EQ(api().BELL(&ctx, 'B'), TARVEX_OK);
}

// A polled record of 250 bytes takes 2.2 s on the wire at 1200 bit/s, more than twice the call's
// whole budget for silence: it still arrives whole, once, with no retransmission talking over it;
// also behind noise bytes that come before the answer.
TEST_P(AnswerWait, ALongAnswerArrivesWholeAtTheLineRate) {
    struct Case {
        const char* name;
        double garbage;
    };
    const Case cases[] = {{"clean", 0}, {"noise before the answer", 1.0}};
    startAt(GetParam());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::Faults f;
        f.garbage = c.garbage;
        f.seed = 11;
        line.setFaults(f);
        sim::Bytes record(250);
        for (size_t i = 0; i < record.size(); ++i) record[i] = uint8_t('0' + i % 43);
        line.edit('C', [&](sim::Terminal& t) {
            t.records.clear();
            t.queueRecord(record);
        });
        const sim::LineStats before = line.stats();
        uint8_t got[255];
        uint8_t len = sizeof got;
        ASSERT_EQ(api().POLL(&ctx, 'C', got, &len), TARVEX_OK);
        EXPECT_EQ(line.stats().framesIn - before.framesIn, 1u) << "sent once";
        EXPECT_EQ(line.stats().replays, before.replays);
        ASSERT_EQ(len, record.size());
        EXPECT_TRUE(std::equal(record.begin(), record.end(), got));
        EXPECT_EQ(api().ACK(&ctx, 'C'), TARVEX_ACK);
        len = sizeof got;
        EXPECT_EQ(api().POLL(&ctx, 'C', got, &len), TARVEX_EOT) << "nothing doubled";
    }
}

// A long answer that arrives damaged takes the line's time without being an answer; the
// repetition still comes, and the kept answer arrives whole the second time.
TEST_P(AnswerWait, ADamagedLongAnswerStillLeavesRoomForTheRepetition) {
    startAt(GetParam());
    sim::Bytes record(250, 'r');
    line.edit('C', [&](sim::Terminal& t) {
        t.records.clear();
        t.queueRecord(record);
    });
    sim::Faults f;
    f.corrupt = 1.0;
    line.setFaults(f);
    // The first answer is damaged as it leaves; the next ones go out clean.
    std::atomic<bool> done{false};
    std::thread healer([&] {
        while (!done && line.stats().corrupted == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        line.setFaults({});
    });
    const sim::LineStats before = line.stats();
    uint8_t got[255];
    uint8_t len = sizeof got;
    const int status = api().POLL(&ctx, 'C', got, &len);
    done = true;
    healer.join();
    ASSERT_EQ(status, TARVEX_OK);
    EXPECT_EQ(line.stats().corrupted - before.corrupted, 1u);
    EXPECT_EQ(line.stats().framesIn - before.framesIn, 2u);
    EXPECT_EQ(line.stats().replays - before.replays, 1u) << "the repetition is answered from the kept answer";
    ASSERT_EQ(len, record.size());
    EXPECT_TRUE(std::equal(record.begin(), record.end(), got));
}

INSTANTIATE_TEST_SUITE_P(Rates, AnswerWait, ::testing::ValuesIn(kRates), rateName);

// Tarvex_DelayEx still sets how long a call may take in all: a silent terminal is asked the
// permitted six times and the call lasts the whole time given.
TEST_F(SimOnPty, DelayExGivesASilentTerminalTheWholeTimeAndSixTries) {
    options.rate = {57600, 1, 'N'};
    line.edit('A', [](sim::Terminal& t) { t.silent = true; });
    start();
    ASSERT_TRUE(open('A'));
    int32_t ms = 2000;
    ASSERT_NE(api().DelayEx(&ctx, &ms), 0);
    const uint64_t heardBefore = line.stats().framesIn;
    const auto t0 = Clock::now();
    EXPECT_EQ(api().BELL(&ctx, 'A'), TARVEX_TIMEOUT);
    EXPECT_GE(msSince(t0), 1990.0);
    EXPECT_EQ(line.stats().framesIn - heardBefore, 6u);
    ms = 0;
    ASSERT_NE(api().DelayEx(&ctx, &ms), 0);
}

}  // namespace
