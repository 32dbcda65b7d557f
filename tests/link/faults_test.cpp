// A lossy line: frames dropped, corrupted, delayed and preceded by noise. Nothing may be lost,
// doubled or reordered; the callers' own loops (send again what was not taken, ask again what
// did not come) are all they need.
#include "sim_fixture.h"

#include <random>
#include <thread>

using namespace tarvex::sim;

namespace {

// Runs the link calls against a simulated line with faults and compares what arrived with what was
// sent. The lossy tests call startLossy first, which adds terminal B, sets the faults and only
// then opens the link; edit and inspect reach the terminal's own state without a link call. In the
// transfer and poll loops a block or record counts as done only on a good status, otherwise the
// same step is asked again.
class LossyLineTest : public SimLineTest {
protected:
    void startLossy(uint32_t seed) {
        line.add('B', Model::KV450).capacityKb = 4096;
        Faults f;
        f.drop = 0.05;
        f.corrupt = 0.01;
        f.delay = 0.01;
        f.delayMs = 20;
        f.garbage = 0.02;
        f.seed = seed;
        line.setFaults(f);
        start("1", false);
    }

    // Retries a call the way a caller does when it must get through.
    template <class F>
    int until(int wanted, F&& call, int attempts = 20) {
        // Gives back the last result, so when the attempts run out the caller's ASSERT shows the
        // status that stayed.
        int r = 0;
        for (int i = 0; i < attempts && (r = call()) != wanted; ++i) {
        }
        return r;
    }
};

Bytes sample(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes b(n);
    for (auto& x : b) x = uint8_t(rng());
    return b;
}

}  // namespace

TEST_F(LossyLineTest, DownloadOf100KBArrivesBitExact) {
    startLossy(11);
    const Bytes data = sample(100 * 1024, 1);
    ASSERT_EQ(until(TARVEX_ACK, [&] { return Tarvex_ESC_L(&ctx, 'B', "BIG.BIN", 7); }), TARVEX_ACK);
    size_t done = 0;
    int refused = 0;
    while (done < data.size()) {
        uint8_t block[255];
        // 102400 bytes make 853 blocks of 120 and a last one of 40; n is set anew each round
        // because the call gets its address.
        uint8_t n = uint8_t(std::min<size_t>(120, data.size() - done));
        std::memcpy(block, data.data() + done, n);
        if (Tarvex_ESC_Y(&ctx, 'B', block, &n) == TARVEX_ACK) {
            // done moves only on an acknowledgement, so after any other answer the block is sent
            // again from the same offset. If the terminal had taken it already it must not store
            // it twice, or the file comparison below fails.
            done += n;
        } else {
            ASSERT_LT(++refused, 200) << "the line must get through";
        }
    }
    ASSERT_EQ(until(TARVEX_ACK, [&] { return Tarvex_ESC_Z(&ctx, 'B'); }), TARVEX_ACK);
    EXPECT_EQ(terminalFile('B', "BIG.BIN"), data);
    const LineStats s = line.stats();
    EXPECT_GT(s.dropped, 50u) << "the faults were really there";
    EXPECT_GT(s.corrupted, 5u);
}

TEST_F(LossyLineTest, UploadOf100KBArrivesBitExact) {
    startLossy(12);
    const Bytes data = sample(100 * 1024, 2);
    line.edit('B', [&](Terminal& t) { t.putFile("BIG.BIN", data); });
    ASSERT_EQ(until(TARVEX_ACK, [&] { return Tarvex_ESC_U(&ctx, 'B', "BIG.BIN", 7); }), TARVEX_ACK);
    Tarvex_ACK(&ctx, 'B');
    Bytes got;
    int other = 0;
    for (;;) {
        uint8_t block[255];
        uint8_t n = 0;
        const int r = Tarvex_ESC_Y(&ctx, 'B', block, &n);
        // Bytes that come with the end of the file are kept too. Any other status is not
        // acknowledged, and the next round asks for the same block again.
        if (r == TARVEX_OK || r == TARVEX_EOF) {
            got.insert(got.end(), block, block + n);
            Tarvex_ACK(&ctx, 'B');
            if (r == TARVEX_EOF) break;
        } else {
            ASSERT_LT(++other, 200);
        }
    }
    EXPECT_EQ(got, data);
}

namespace {
// The number makes each record unique, so a lost, doubled or swapped one shows in the comparison.
// Five digits keep the text at 27 characters, inside the 40 of rec.
std::string recordText(int i) {
    char rec[40];
    const int n = std::snprintf(rec, sizeof rec, "B%05d,20240105,080000,IN\r\n", i);
    return std::string(rec, size_t(n));
}
}  // namespace

// Polls count records queued at B (batch: records per poll answer, 0 as many as fit) and checks
// that each arrived once, in order, and left the terminal.
void pollAll(Line& line, TarvexContext& ctx, int count, size_t batch) {
    line.edit('B', [&](Terminal& t) {
        t.pollBatch = batch;
        for (int i = 0; i < count; ++i) t.queueRecord(std::string_view(recordText(i)));
    });
    std::vector<std::string> got;
    got.reserve(size_t(count));
    int timeouts = 0;
    for (;;) {
        uint8_t rec[255];
        uint8_t len = 255;
        const int r = Tarvex_POLL(&ctx, 'B', rec, &len);
        if (r == TARVEX_OK) {
            got.emplace_back(reinterpret_cast<char*>(rec), len);
            Tarvex_ACK(&ctx, 'B');
        } else if (r == TARVEX_EOT) {
            Tarvex_ACK(&ctx, 'B');
            break;
        } else {
            // A failed ASSERT leaves pollAll but not the test that called it, so a test should
            // make the call its last step.
            ASSERT_EQ(r, TARVEX_TIMEOUT);
            ASSERT_LT(++timeouts, 50);
        }
    }
    ASSERT_EQ(got.size(), size_t(count));
    for (int i = 0; i < count; ++i) ASSERT_EQ(got[size_t(i)], recordText(i)) << "record " << i;
    line.inspect('B', [&](const Terminal& t) {
        EXPECT_TRUE(t.records.empty());
        EXPECT_EQ(t.recordsDelivered, uint64_t(count));
    });
}

TEST_F(LossyLineTest, TenThousandRecordsOnceEachInOrder) {
    startLossy(13);
    pollAll(line, ctx, 10000, 0);
}

TEST_F(LossyLineTest, OneRecordPerAnswerOnceEachInOrder) {
    // With one record an answer, each record needs a poll and an acknowledgement of its own, so a
    // fault can fall between any two of them.
    startLossy(15);
    pollAll(line, ctx, 3000, 1);
}

TEST_F(LossyLineTest, RepeatedRequestsAreAnsweredNotRedone) {
    startLossy(14);
    // Erasing is not idempotent: a repetition that did the work again would answer 7.
    for (int i = 0; i < 60; ++i) {
        const std::string name = "F" + std::to_string(i) + ".TXT";
        line.edit('B', [&](Terminal& t) { t.putFile(name, std::string_view("x")); });
        int r = Tarvex_ESC_E(&ctx, 'B', name.c_str(), uint8_t(name.size()));
        if (r == TARVEX_TIMEOUT) continue;  // gave up: nothing to say about the answer
        EXPECT_EQ(r, TARVEX_YES) << name;
    }
    // Without at least one replay the loop above would prove nothing about repetitions.
    EXPECT_GT(line.stats().replays, 0u);
}

TEST_F(SimLineTest, ACutConnectionEndsTheLine) {
    Scenario::demo(line);
    Faults f;
    f.cutAfter = 5;
    line.setFaults(f);
    start("0.3", false);
    int last = 0;
    // The loop stops once lineOpen is 0, so last is the result of the call that found the
    // connection gone.
    for (int i = 0; i < 10 && ctx.lineOpen; ++i) last = Tarvex_BELL(&ctx, 'A');
    EXPECT_EQ(last, TARVEX_TIMEOUT);
    EXPECT_EQ(ctx.lineOpen, 0);
}

TEST_F(SimLineTest, ASilentTerminalTimesOutAndTheOthersStillAnswer) {
    Scenario::demo(line);
    line.edit('C', [](Terminal& t) { t.silent = true; });
    start("0.2", false);
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(Tarvex_BELL(&ctx, 'C'), TARVEX_TIMEOUT);
    const auto waited = std::chrono::steady_clock::now() - t0;
    // 190 rather than 200 ms leaves a little slack for the timers; a call that gave up at once
    // would still fail.
    EXPECT_GE(waited, std::chrono::milliseconds(190)) << "the whole timeout is given";
    EXPECT_EQ(Tarvex_BELL(&ctx, 'B'), TARVEX_OK);
}
