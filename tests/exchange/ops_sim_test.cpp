// The operations through the real link library against the in-process simulator over TCP
// loopback: what arrives on the terminal's drive and how many frames it took.
#include "ops/copy_run.h"
#include "ops/terminal_refresh.h"
#include "ops/transfer.h"
#include "tarvex.h"
#include "tarvex/sim/sim.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

using tarvex::sim::Model;

namespace {

// Drives the terminal operations through a real connection to a simulated terminal 'A' and
// compares their answers with the simulator's own state. SetUp starts the server and connects; ctx
// then carries the requests of a test. Behind the connection, line.edit() changes the terminal,
// line.inspect() reads it and line.setFaults() spoils the traffic. A copy needs its terminal file
// opened first, then step() is called until it reports an end, so a test can change the drive
// between two blocks.
class OpsOnTheLine : public ::testing::Test {
protected:
    void SetUp() override {
        line.add('A', Model::KV450);
        server = std::make_unique<tarvex::sim::Server>(line);
        // Port 0 lets the system pick a free port, so test runs side by side do not collide; the
        // chosen one is passed to the client below.
        const int port = server->startTcp(0);
        ASSERT_GT(port, 0);
        ASSERT_NE(Tarvex_Init(&ctx), 0);
        ASSERT_NE(Tarvex_TcpIp(&ctx, "127.0.0.1", std::to_string(port).c_str(), "1"), 0);
        ASSERT_NE(Tarvex_Connect(&ctx), 0);
    }
    void TearDown() override {
        // The client leaves while the server still runs, so the disconnect has somebody to talk
        // to.
        Tarvex_Disconnect(&ctx);
        Tarvex_Done(&ctx);
        server->stop();
        for (auto* f : files) std::fclose(f);
    }
    // The fixture keeps the handle and closes it in TearDown, which also deletes the temporary
    // file; tests must not close it themselves.
    std::FILE* file(const std::string& data) {
        std::FILE* f = std::tmpfile();
        std::fwrite(data.data(), 1, data.size(), f);
        // Needed both to start at the first byte and because a stdio stream must be repositioned
        // between writing and reading.
        std::rewind(f);
        files.push_back(f);
        return f;
    }
    std::string stored(const std::string& name) {
        // The marker tells a missing file from an empty one, which would give "".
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
        // Both counters come from one snapshot, so the difference cannot mix two moments.
        const tarvex::sim::LineStats st = line.stats();
        return st.framesIn - st.replays;
    }

    // Declared before the server that uses it: members are destroyed in reverse order, so the line
    // outlives the server.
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
    // Both blocks of 120 bytes are gone, so this step has no data left and closes the terminal
    // file.
    EXPECT_EQ(job.step(), ops::DownloadTransfer::Step::Closed);
    // Two blocks and one close make three. The version query above falls before the first count
    // and is not included.
    EXPECT_EQ(framesIn() - before, 3u);
    EXPECT_EQ(stored("TWO.DAT"), data);
    const ops::FileInfoAnswer info =
        ops::QueryFileInfo(&ctx, 'A', "TWO.DAT", ops::AcknowledgeInfo::WhenExists);
    EXPECT_EQ(info.status, TARVEX_YES);
    EXPECT_EQ(info.info, "240");
}

TEST_F(OpsOnTheLine, FullDriveRefusesTheBlockAndTheSameBlockGoesAgain) {
    line.edit('A', [](tarvex::sim::Terminal& t) { t.capacityKb = 1; });
    // Ten blocks of 120 bytes. The change of letter at byte 1000 lies inside the ninth block (40
    // 'a', 80 'b'), the one refused below, so skipping or repeating it would alter the stored
    // data.
    const std::string data = std::string(1000, 'a') + std::string(200, 'b');
    ASSERT_EQ(ops::OpenTerminalFileForWriting(&ctx, 'A', "BIG.DAT"), TARVEX_ACK);
    ops::DownloadTransfer job(&ctx, 'A', file(data), static_cast<int32_t>(data.size()));
    using S = ops::DownloadTransfer::Step;
    for (int i = 0; i < 8; ++i) ASSERT_EQ(job.step(), S::Sent);  // 960 bytes fit in 1 KB
    EXPECT_EQ(job.step(), S::Refused);                          // 960..1080 would not
    EXPECT_EQ(job.done(), 960);
    // The second kilobyte makes room for all 1200 bytes, so the two remaining blocks and the close
    // go through.
    line.edit('A', [](tarvex::sim::Terminal& t) { t.capacityKb = 2; });
    EXPECT_EQ(job.step(), S::Sent);  // the refused block, from the same offset
    EXPECT_EQ(job.step(), S::Sent);
    EXPECT_EQ(job.step(), S::Closed);
    EXPECT_EQ(stored("BIG.DAT"), data);
}

TEST_F(OpsOnTheLine, UploadReceivesTheWholeFile) {
    std::string data;
    // The pattern repeats only every 251 bytes and includes zero and control bytes, so a shifted
    // block or text handling of the data would show.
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
    // Twice the expected size, so surplus bytes would be read too and fail the comparison.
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
    // The two files hold 1 and 2 bytes but take a whole kilobyte each: 11 - 2 = 9.
    EXPECT_EQ(space.freeKb, 9);
    // One kilobyte more than is free, since overwriting OLD.DAT gives its own kilobyte back.
    EXPECT_EQ(space.availableBytes, 10 * 1024);
    std::vector<std::string> seen;
    ops::ListTerminalFiles(&ctx, 'A', [&](const ops::TerminalFile& f) {
        seen.push_back(f.name + (f.info.inUse() ? "!" : "") + f.info.info);
    });
    // Listed by name, not in the order the files were put; "!" marks the one in use, and the digit
    // is its size.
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
    // A generator with a fixed start gives the same bytes on each run. The unsigned product wraps
    // by definition, and the top byte is taken because the low bits of such a generator repeat
    // quickly.
    for (char& c : data) c = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
    line.edit('A', [](tarvex::sim::Terminal& t) { t.capacityKb = 4096; });
    tarvex::sim::Faults faults;
    faults.drop = 0.20;
    faults.seed = 31;
    line.setFaults(faults);

    int opened = 0;
    // Opening is a single exchange outside the transfer's own retries, so a lost frame has to be
    // met by asking again here.
    for (int i = 0; i < 3 && opened != TARVEX_ACK; ++i) opened = ops::OpenTerminalFileForWriting(&ctx, 'A', "BIG.BIN");
    ASSERT_EQ(opened, TARVEX_ACK);
    ops::DownloadTransfer down(&ctx, 'A', file(data), kSize);
    ops::DownloadTransfer::Step d;
    // Only Closed ends the loop; a failed step comes round again until the failure count reaches
    // the limit. The 262144 bytes make 2185 blocks of 120.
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
        // A failure to write the local file is not the line's doing, so trying again would not
        // help.
        ASSERT_NE(u, ops::UploadTransfer::Step::WriteFailed);
        ASSERT_LT(up.failures(), kLimit) << "gave up after " << up.done() << " bytes";
    }
    // One byte more than expected, so an upload that ran over would be noticed.
    std::string got(kSize + 1, '\0');
    std::rewind(out);
    got.resize(std::fread(got.data(), 1, got.size(), out));
    EXPECT_EQ(got, data);
    EXPECT_GT(line.stats().dropped, 1000u) << "the faults were really there";
}

// The shared copy routine reads no more than the terminal announced, and no less: a terminal
// whose blocks never end, or that ends early, fails the copy with its own reason.
TEST_F(OpsOnTheLine, AnUploadIsBoundedByTheAnnouncedSizeOrTheDrivesSize) {
    using Outcome = ops::CopyRun::Outcome;
    // Uploaded blocks hold 240 bytes. With 2048 announced, eight blocks give 1920 and a ninth
    // would reach 2160, so the copy ends there as too long. With no usable size the drive is the
    // bound: 4 KB is 4096, 17 blocks give 4080 and the next would pass it.
    const struct {
        const char* what;
        std::size_t bytes;
        bool endless;
        // Replaces the size text the terminal answers with. Without a value the real size is told;
        // a text that is no number leaves the total unknown.
        std::optional<std::string> announced;
        uint32_t capacityKb;
        Outcome end;
        int32_t done;
        const char* reason;
    } cases[] = {
        {"endless, announced 2048", 240, true, "2048", 1024, Outcome::TooLong, 1920, "more than the 2048 bytes it announced"},
        {"ends at 1200 of 5000", 1200, false, "5000", 1024, Outcome::TooShort, 1200, "ended at 1200 of the 5000 bytes"},
        {"endless, no size told", 240, true, "lots", 4, Outcome::TooLong, 4080, "more than its drive holds (4096 bytes)"},
        {"as announced", 1000, false, std::nullopt, 1024, Outcome::Done, 1000, ""},
        {"no size told, ends", 700, false, "?", 1024, Outcome::Done, 700, ""},
    };
    for (const auto& c : cases) {
        line.edit('A', [&](tarvex::sim::Terminal& t) {
            t.capacityKb = c.capacityKb;
            // The file is put first, as the two lines below change the entry it creates.
            t.putFile("UP.BIN", std::string(c.bytes, 'u'));
            t.files["UP.BIN"].endless = c.endless;
            t.files["UP.BIN"].announced = c.announced;
        });
        const ops::FileInfoAnswer info = ops::QueryFileInfo(&ctx, 'A', "UP.BIN", ops::AcknowledgeInfo::Always);
        const int32_t total = ops::UploadTotal(info);
        // The bound is settled before the file is opened; the copy is then held to it whatever the
        // terminal sends.
        const int64_t bound = ops::UploadBound(&ctx, 'A', total);
        ASSERT_EQ(ops::OpenTerminalFileForReading(&ctx, 'A', "UP.BIN"), TARVEX_ACK) << c.what;
        std::FILE* out = file("");
        ops::CopyRun copy = ops::CopyRun::Upload(&ctx, 'A', out, total, bound, {5, ops::GiveUpAction::Close});
        Outcome o;
        // An endless file could keep the loop going, so the steps are capped; the longest case
        // needs fewer than 20.
        int steps = 0;
        while ((o = copy.step()) == Outcome::Moved || o == Outcome::Retrying) ASSERT_LT(++steps, 100) << c.what;
        EXPECT_EQ(o, c.end) << c.what;
        EXPECT_EQ(copy.done(), c.done) << c.what;
        EXPECT_NE(copy.reason(o).find(c.reason), std::string::npos) << c.what << ": " << copy.reason(o);
        // The position in the local file must equal done(): the block that breaks the bound is
        // dropped whole, not cut to fit.
        EXPECT_EQ(std::ftell(out), long(c.done)) << c.what << ": nothing past the bound written";
    }
}

// The retry limit and the give-up action are the caller's: a terminal that keeps refusing is
// given up after the limit, and a download's terminal file closed so that it is not left in use.
TEST_F(OpsOnTheLine, ACopyGivesUpAfterItsRetryLimitWithTheCallersAction) {
    using Outcome = ops::CopyRun::Outcome;
    using Mode = tarvex::sim::Terminal::OpenFile::Mode;
    // Looks straight into the simulator, so the check sends no frame and does not disturb the
    // copy.
    const auto openMode = [&] {
        Mode m = Mode::None;
        line.inspect('A', [&](const tarvex::sim::Terminal& t) { m = t.open.mode; });
        return m;
    };
    for (const auto action : {ops::GiveUpAction::Close, ops::GiveUpAction::RejectAndClose}) {
        // The second pass uses the same name, so the file and the full drive of the first pass are
        // cleared away.
        line.edit('A', [](tarvex::sim::Terminal& t) { t.capacityKb = 1024; t.removeFile("DOWN.BIN"); });
        ASSERT_EQ(ops::OpenTerminalFileForWriting(&ctx, 'A', "DOWN.BIN"), TARVEX_ACK);
        // Five blocks of 120 bytes with a limit of three: one block moves, two refusals are
        // retried and the third ends the copy.
        ops::CopyRun copy = ops::CopyRun::Download(&ctx, 'A', file(std::string(600, 'd')), 600, {3, action});
        EXPECT_EQ(copy.step(), Outcome::Moved);
        line.edit('A', [](tarvex::sim::Terminal& t) { t.capacityKb = 0; });  // the drive is full: every block refused
        EXPECT_EQ(copy.step(), Outcome::Retrying);
        EXPECT_EQ(copy.step(), Outcome::Retrying);
        // Between tries the terminal file has to stay open, or the retried block would have
        // nowhere to go.
        EXPECT_EQ(openMode(), Mode::Writing);
        EXPECT_EQ(copy.step(), Outcome::GaveUp) << "the third refusal in a row";
        EXPECT_EQ(openMode(), Mode::None) << "the terminal file was closed";
        EXPECT_EQ(copy.reason(Outcome::GaveUp), "the terminal stopped taking blocks");
    }
    // Without a limit the copy keeps trying until its caller stops it.
    ASSERT_EQ(ops::OpenTerminalFileForWriting(&ctx, 'A', "MORE.BIN"), TARVEX_ACK);
    // The drive still has the capacity of 0 set in the loop above, so even this single byte is
    // refused each time. Empty options mean no limit.
    ops::CopyRun patient = ops::CopyRun::Download(&ctx, 'A', file("x"), 1, {});
    // Well past the limits of 3 and 5 used above, so a small built-in limit would show.
    for (int i = 0; i < 25; ++i) ASSERT_EQ(patient.step(), Outcome::Retrying);
    patient.stop();
    EXPECT_EQ(openMode(), Mode::None) << "Stop closes the download's file";
}
