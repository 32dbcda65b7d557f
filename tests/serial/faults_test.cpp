// Lost and damaged frames on a serial line at 57600 bit/s: nothing lost, nothing doubled.
#include "sim_on_pty.h"

#include <random>

using namespace tarvex;
using namespace tarvex::test;

namespace {

// Each test starts with the line already open, so the opening itself runs under the same faults.
// Rate and faults are set before start(), and the 'A' given to open() must stand for the 57600 set
// in options.rate.
class FaultyLine : public SimOnPty {
protected:
    void SetUp() override {
        SimOnPty::SetUp();
        options.rate = {57600, 1, 'N'};
        sim::Faults f;
        f.drop = 0.05;
        f.corrupt = 0.01;
        f.seed = 4;
        line.setFaults(f);
        start();
        ASSERT_TRUE(open('A'));
    }
};

// mt19937 yields the same sequence for a seed everywhere, so a failing transfer can be repeated
// with identical bytes.
sim::Bytes randomBytes(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    sim::Bytes b(n);
    for (auto& x : b) x = uint8_t(rng());
    return b;
}

TEST_F(FaultyLine, DownloadAndUploadArriveBitExact) {
    // Some forty blocks each way: at this loss a dozen frames go missing on the way.
    const sim::Bytes data = randomBytes(4 * 1024, 7);
    // The length passed below leaves out the terminating zero: 10 for this name.
    const char name[] = "SERIAL.DAT";
    ASSERT_EQ(api().ESC_L(&ctx, 'B', name, uint8_t(sizeof name - 1)), TARVEX_ACK);
    for (size_t at = 0; at < data.size();) {
        uint8_t block[120];
        // 4096 bytes make 34 blocks of 120 and a last one of 16.
        uint8_t len = uint8_t(std::min<size_t>(sizeof block, data.size() - at));
        std::memcpy(block, data.data() + at, len);
        const int r = api().ESC_Y(&ctx, 'B', block, &len);
        ASSERT_TRUE(r == TARVEX_ACK || r == TARVEX_TIMEOUT) << r;
        if (r == TARVEX_ACK) at += len;  // a refused block is sent again, as the host does
    }
    ASSERT_EQ(api().ESC_Z(&ctx, 'B'), TARVEX_ACK);
    sim::Bytes stored;
    // The file is copied out inside the callback, and the comparison waits until inspect() has
    // returned.
    line.inspect('B', [&](const sim::Terminal& t) {
        for (const auto& [n, f] : t.files)
            if (n == name) stored = f.data;
    });
    EXPECT_TRUE(stored == data) << "stored " << stored.size() << " of " << data.size();

    // And back.
    ASSERT_EQ(api().ESC_U(&ctx, 'B', name, uint8_t(sizeof name - 1)), TARVEX_ACK);
    sim::Bytes back;
    // A timeout uses up a turn without adding data. If the turns run out, the comparison below
    // fails on the short result instead of the test hanging.
    for (int guard = 0; guard < 2000; ++guard) {
        uint8_t block[255];
        uint8_t len = 0;
        const int r = api().ESC_Y(&ctx, 'B', block, &len);
        if (r == TARVEX_TIMEOUT) continue;
        ASSERT_TRUE(r == TARVEX_OK || r == TARVEX_EOF) << r;
        if (r == TARVEX_EOF) break;
        back.insert(back.end(), block, block + len);
        api().ACK(&ctx, 'B');
    }
    api().ESC_Z(&ctx, 'B');
    EXPECT_TRUE(back == data) << "read " << back.size() << " of " << data.size();
    // Without a dropped frame the test would have proved nothing about recovery.
    EXPECT_GT(line.stats().dropped, 0u);
}

TEST_F(FaultyLine, PolledRecordsArriveOnceEachInOrder) {
    constexpr int kRecords = 300;
    line.edit('C', [](sim::Terminal& t) {
        // Records already queued would upset the count and the numbering.
        t.records.clear();
        for (int i = 0; i < kRecords; ++i) {
            char rec[32];
            std::snprintf(rec, sizeof rec, "%05d,IN,20261220\r", i);
            t.queueRecord(rec);
        }
    });
    std::vector<int> got;
    for (int guard = 0; guard < 4 * kRecords; ++guard) {
        uint8_t rec[255];
        // The call takes len by address, so the full room is set again before each poll.
        uint8_t len = sizeof rec;
        const int r = api().POLL(&ctx, 'C', rec, &len);
        if (r == TARVEX_EOT) break;
        if (r != TARVEX_OK) continue;
        // atoi stops at the first comma: "00042,IN,20261220" gives 42.
        got.push_back(std::atoi(reinterpret_cast<const char*>(rec)));
        api().ACK(&ctx, 'C');
    }
    // A lost or doubled record changes the count; the loop after it then checks the order and
    // relies on this size for its indexing.
    ASSERT_EQ(got.size(), size_t(kRecords));
    for (int i = 0; i < kRecords; ++i) ASSERT_EQ(got[size_t(i)], i);
    EXPECT_GT(line.stats().dropped, 0u);
}

}  // namespace
