// The operations through the real link library against the in-process simulator over TCP
// loopback: what arrives on the terminal's drive and how many frames it took.
#include "ops/terminal_refresh.h"
#include "ops/transfer.h"
#include "tarvex.h"
#include "tarvex/sim/sim.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

using tarvex::sim::Model;

namespace {

class OpsOnTheLine : public ::testing::Test {
protected:
    void SetUp() override {
        line.add('A', Model::KV450);
        server = std::make_unique<tarvex::sim::Server>(line);
        const int port = server->startTcp(0);
        ASSERT_GT(port, 0);
        ASSERT_NE(Tarvex_Init(&ctx), 0);
        ASSERT_NE(Tarvex_TcpIp(&ctx, "127.0.0.1", std::to_string(port).c_str(), "1"), 0);
        ASSERT_NE(Tarvex_Connect(&ctx), 0);
    }
    void TearDown() override {
        Tarvex_Disconnect(&ctx);
        Tarvex_Done(&ctx);
        server->stop();
        for (auto* f : files) std::fclose(f);
    }
    std::FILE* file(const std::string& data) {
        std::FILE* f = std::tmpfile();
        std::fwrite(data.data(), 1, data.size(), f);
        std::rewind(f);
        files.push_back(f);
        return f;
    }
    std::string stored(const std::string& name) {
        std::string out = "<none>";
        line.inspect('A', [&](const tarvex::sim::Terminal& t) {
            auto it = t.files.find(name);
            if (it != t.files.end()) out.assign(it->second.data.begin(), it->second.data.end());
        });
        return out;
    }
    // Requests the terminal acted on: a resend after a late answer is answered from the replay
    // cache and does not count as another block.
    uint64_t framesIn() {
        const tarvex::sim::LineStats st = line.stats();
        return st.framesIn - st.replays;
    }

    tarvex::sim::Line line;
    std::unique_ptr<tarvex::sim::Server> server;
    TarvexContext ctx{};
    std::vector<std::FILE*> files;
};

}  // namespace

TEST_F(OpsOnTheLine, Download240BytesTakesTwoBlocksAndTheClose) {
    const std::string data(240, 'x');
    ASSERT_EQ(ops::OpenTerminalFileForWriting(&ctx, 'A', "TWO.DAT"), TARVEX_ACK);
    ops::DownloadTransfer job(&ctx, 'A', file(data), 240);
    ops::QueryVersion(&ctx, 'A');  // a round trip: the acknowledgement before it has arrived
    const uint64_t before = framesIn();
    EXPECT_EQ(job.step(), ops::DownloadTransfer::Step::Sent);
    EXPECT_EQ(job.step(), ops::DownloadTransfer::Step::Sent);
    EXPECT_EQ(job.step(), ops::DownloadTransfer::Step::Closed);
    EXPECT_EQ(framesIn() - before, 3u);
    EXPECT_EQ(stored("TWO.DAT"), data);
    const ops::FileInfoAnswer info =
        ops::QueryFileInfo(&ctx, 'A', "TWO.DAT", ops::AcknowledgeInfo::WhenExists);
    EXPECT_EQ(info.status, TARVEX_YES);
    EXPECT_EQ(info.info, "240");
}

TEST_F(OpsOnTheLine, FullDriveRefusesTheBlockAndTheSameBlockGoesAgain) {
    line.edit('A', [](tarvex::sim::Terminal& t) { t.capacityKb = 1; });
    const std::string data = std::string(1000, 'a') + std::string(200, 'b');
    ASSERT_EQ(ops::OpenTerminalFileForWriting(&ctx, 'A', "BIG.DAT"), TARVEX_ACK);
    ops::DownloadTransfer job(&ctx, 'A', file(data), static_cast<int32_t>(data.size()));
    using S = ops::DownloadTransfer::Step;
    for (int i = 0; i < 8; ++i) ASSERT_EQ(job.step(), S::Sent);  // 960 bytes fit in 1 KB
    EXPECT_EQ(job.step(), S::Refused);                          // 960..1080 would not
    EXPECT_EQ(job.done(), 960);
    line.edit('A', [](tarvex::sim::Terminal& t) { t.capacityKb = 2; });
    EXPECT_EQ(job.step(), S::Sent);  // the refused block, from the same offset
    EXPECT_EQ(job.step(), S::Sent);
    EXPECT_EQ(job.step(), S::Closed);
    EXPECT_EQ(stored("BIG.DAT"), data);
}

TEST_F(OpsOnTheLine, UploadReceivesTheWholeFile) {
    std::string data;
    for (int i = 0; i < 1000; ++i) data += static_cast<char>(i % 251);
    line.edit('A', [&](tarvex::sim::Terminal& t) { t.putFile("UP.BIN", std::string_view(data)); });
    const ops::FileInfoAnswer info = ops::QueryFileInfo(&ctx, 'A', "UP.BIN", ops::AcknowledgeInfo::Always);
    ASSERT_EQ(ops::UploadTotal(info), 1000);
    ASSERT_EQ(ops::OpenTerminalFileForReading(&ctx, 'A', "UP.BIN"), TARVEX_ACK);
    std::FILE* out = std::tmpfile();
    files.push_back(out);
    ops::UploadTransfer job(&ctx, 'A', out, 1000);
    ops::UploadTransfer::Step step;
    int steps = 0;
    while ((step = job.step()) == ops::UploadTransfer::Step::Received) ++steps;
    EXPECT_EQ(step, ops::UploadTransfer::Step::Finished);
    EXPECT_EQ(job.done(), 1000);
    std::string got(2000, '\0');
    std::rewind(out);
    got.resize(std::fread(got.data(), 1, got.size(), out));
    EXPECT_EQ(got, data);
}

TEST_F(OpsOnTheLine, SpaceAndListingOfALiveTerminal) {
    line.edit('A', [](tarvex::sim::Terminal& t) {
        t.capacityKb = 11;
        t.files.clear();
        t.putFile("OLD.DAT", std::string_view("1"));
        t.putFile("IN.USE", std::string_view("22"), true);
    });
    const ops::DownloadSpace space = ops::CheckDownloadSpace(&ctx, 'A', "OLD.DAT");
    EXPECT_EQ(space.freeKb, 9);
    EXPECT_EQ(space.availableBytes, 10 * 1024);
    std::vector<std::string> seen;
    ops::ListTerminalFiles(&ctx, 'A', [&](const ops::TerminalFile& f) {
        seen.push_back(f.name + (f.info.inUse() ? "!" : "") + f.info.info);
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"IN.USE!2", "OLD.DAT1"}));
}

// One frame in five lost: a block may cost more tries, and the copy goes on from its offset.
// Each failed step is tried again, as the host does (how long a run of failed steps gets is the
// line's matter, measured by loss_bench).
TEST_F(OpsOnTheLine, QuarterMegabyteBothWaysAtTwentyPercentDrop) {
    constexpr int32_t kSize = 256 * 1024;
    constexpr int kLimit = 20;
    std::string data(kSize, '\0');
    uint32_t x = 7;
    for (char& c : data) c = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
    line.edit('A', [](tarvex::sim::Terminal& t) { t.capacityKb = 4096; });
    tarvex::sim::Faults faults;
    faults.drop = 0.20;
    faults.seed = 31;
    line.setFaults(faults);

    int opened = 0;
    for (int i = 0; i < 3 && opened != TARVEX_ACK; ++i) opened = ops::OpenTerminalFileForWriting(&ctx, 'A', "BIG.BIN");
    ASSERT_EQ(opened, TARVEX_ACK);
    ops::DownloadTransfer down(&ctx, 'A', file(data), kSize);
    ops::DownloadTransfer::Step d;
    while ((d = down.step()) != ops::DownloadTransfer::Step::Closed)
        ASSERT_LT(down.failures(), kLimit) << "gave up after " << down.done() << " bytes";
    EXPECT_EQ(stored("BIG.BIN"), data);

    opened = 0;
    for (int i = 0; i < 3 && opened != TARVEX_ACK; ++i) opened = ops::OpenTerminalFileForReading(&ctx, 'A', "BIG.BIN");
    ASSERT_EQ(opened, TARVEX_ACK);
    std::FILE* out = std::tmpfile();
    files.push_back(out);
    ops::UploadTransfer up(&ctx, 'A', out, kSize);
    ops::UploadTransfer::Step u;
    while ((u = up.step()) != ops::UploadTransfer::Step::Finished) {
        ASSERT_NE(u, ops::UploadTransfer::Step::WriteFailed);
        ASSERT_LT(up.failures(), kLimit) << "gave up after " << up.done() << " bytes";
    }
    std::string got(kSize + 1, '\0');
    std::rewind(out);
    got.resize(std::fread(got.data(), 1, got.size(), out));
    EXPECT_EQ(got, data);
    EXPECT_GT(line.stats().dropped, 1000u) << "the faults were really there";
}
