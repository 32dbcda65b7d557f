// The background transfer on a line that loses one frame in five: a block whose exchange ran
// out of tries is asked again from its offset, and the whole file arrives bit-exact both ways.
#include "sim_fixture.h"

#include <chrono>
#include <random>
#include <thread>
#include <vector>

using namespace tarvex::sim;

namespace {

constexpr int32_t kSize = 256 * 1024;

class BulkOnALossyLine : public SimLineTest {
protected:
    void SetUp() override {
        line.add('B', Model::HN700).capacityKb = 4096;
        Faults f;
        f.drop = 0.20;
        f.seed = 21;
        line.setFaults(f);
        start("1", false);
    }

    // Waits for the background transfer, then finishes it: the finishing result and the count.
    std::pair<int, int32_t> finish(bool reading) {
        int32_t count = 0;
        int32_t* sent = reading ? nullptr : &count;
        int32_t* received = reading ? &count : nullptr;
        for (int i = 0; i < 6000 && Tarvex_StLoad(&ctx, 0, sent, received) < 2; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const int r = Tarvex_StLoad(&ctx, 1, sent, received);
        Tarvex_Delay(&ctx, 0);
        return {r, count};
    }
};

std::vector<uint8_t> Sample(size_t n) {
    std::mt19937 rng(5);
    std::vector<uint8_t> b(n);
    for (auto& x : b) x = uint8_t(rng());
    return b;
}

}  // namespace

TEST_F(BulkOnALossyLine, QuarterMegabyteBothWaysAtTwentyPercentDrop) {
    std::vector<uint8_t> data = Sample(kSize);
    TarvexBulk out{data.data(), kSize, 0};
    ASSERT_EQ(Tarvex_DnLoadEx(&ctx, 'B', 1000, 1, "BIG.BIN", 2, &out), 1);
    const auto [written, sent] = finish(false);
    EXPECT_EQ(written, TARVEX_EOT);
    ASSERT_EQ(sent, kSize);
    ASSERT_EQ(terminalFile('B', "BIG.BIN"), Bytes(data.begin(), data.end()));

    std::vector<uint8_t> back(kSize, 0);
    TarvexBulk in{back.data(), kSize, 0};
    ASSERT_EQ(Tarvex_UpLoadEx(&ctx, 'B', 1000, 1, "BIG.BIN", 2, &in), 1);
    const auto [read, received] = finish(true);
    EXPECT_EQ(read, TARVEX_EOT);
    EXPECT_EQ(received, kSize);
    EXPECT_EQ(back, data);
    EXPECT_GT(line.stats().dropped, 1000u) << "the faults were really there";
}
