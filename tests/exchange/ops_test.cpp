// The terminal operations against a scripted terminal: which calls go out, in which order, and
// what the steps report.
#include "fake_terminal.h"
#include "ops/acknowledge.h"
#include "ops/decimal.h"
#include "ops/terminal_refresh.h"
#include "ops/transfer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

using namespace ops;

namespace {

// Drives the terminal operations against a fake line that holds each terminal's files and scripted
// answers, then checks both the returned result and the calls the fake logged. The fake is shared
// by the whole program, so a reset comes before each test. Transfer tests advance a job one step
// at a time, and most clear the log first, so that only the calls of the steps remain in it. Local
// files given to a job stay with the fixture, which closes them after the test.
class OpsTest : public ::testing::Test {
protected:
    void SetUp() override {
        fake::Reset();
        ctx = TarvexContext{};
    }
    fake::Terminal& terminal(char letter = 'A') { return fake::TheLine().terminals[letter]; }
    std::vector<std::string>& log() { return fake::TheLine().log; }

    // A local file of n bytes, each byte its offset's low bits, opened for reading.
    std::FILE* localFile(size_t n) {
        // A temporary file is open for both reading and writing. It must be rewound after filling,
        // or the first read would start at its end.
        std::FILE* f = std::tmpfile();
        for (size_t i = 0; i < n; ++i) std::fputc(static_cast<int>('a' + i % 26), f);
        std::rewind(f);
        // Handed over to TearDown, so a test must not close it again.
        files.push_back(f);
        return f;
    }
    void TearDown() override {
        // Runs even when a failed ASSERT leaves the test body early, so no file stays open.
        for (auto* f : files) std::fclose(f);
    }

    TarvexContext ctx{};
    std::vector<std::FILE*> files;
};

}  // namespace

TEST(ReadDecimal, ReadsTheLeadingNumberOfAnAnswer) {
    // Blanks before the number and text after it are ignored, and a leading zero does not mean
    // octal: "0100" is 100, not 64. Text without a digit gives no value, while a number beyond 32
    // bits is held at the nearest 32-bit limit.
    struct Case { const char* text; std::optional<int64_t> value; } cases[] = {
        {"1234", 1234}, {"  42", 42}, {"0100", 100}, {"17 bytes", 17}, {"-5", -5},
        {"", std::nullopt}, {"abc", std::nullopt}, {"  ", std::nullopt}, {"-", std::nullopt},
        {"99999999999999", 2147483647}, {"-99999999999999", -2147483648LL},
    };
    for (const auto& c : cases) EXPECT_EQ(ReadDecimal(c.text), c.value) << '"' << c.text << '"';
}

TEST_F(OpsTest, ListingAsksInformationAndAcknowledgesOnlyFilesThatExist) {
    terminal().files["DATA.TXT"] = {"12345", false, false, {}};
    terminal().files["LOCK.DAT"] = {"xy", true, false, {}};
    // The third flag keeps the file in the listing but makes its information answer say it does
    // not exist.
    terminal().files["GONE.BIN"] = {"", false, true, {}};
    std::vector<TerminalFile> seen;
    const int n = ListTerminalFiles(&ctx, 'A', [&](const TerminalFile& f) { seen.push_back(f); });
    ASSERT_EQ(n, 3);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].name, "DATA.TXT");
    EXPECT_EQ(seen[0].info.status, TARVEX_YES);
    EXPECT_EQ(seen[0].info.info, "5");
    // GONE.BIN was added last but comes before LOCK.DAT: the fake lists by name.
    EXPECT_EQ(seen[1].name, "GONE.BIN");
    EXPECT_FALSE(seen[1].info.exists());
    EXPECT_TRUE(seen[2].info.inUse());
    EXPECT_EQ(seen[2].info.info, "2");
    // DATA.TXT and LOCK.DAT are acknowledged, since a file in use exists too; GONE.BIN is not.
    EXPECT_EQ(fake::Count("ACK:A"), 2);
    EXPECT_EQ(fake::Count("F1:A"), 1);
    EXPECT_EQ(fake::Count("FN:A"), 3);  // the last one reports the end
}

TEST_F(OpsTest, EmptyDriveAndSilentTerminalListNothing) {
    terminal();
    EXPECT_EQ(ListTerminalFiles(&ctx, 'A', nullptr), 0);
    EXPECT_EQ(ListTerminalFiles(&ctx, 'Q', nullptr), 0);
    // The text names no terminal, so it covers both A and Q.
    EXPECT_EQ(fake::Count("J:"), 0);
}

TEST_F(OpsTest, DeleteAcknowledgesTheYesAndReportsAck) {
    terminal().files["OLD.DAT"] = {"x", false, false, {}};
    EXPECT_EQ(DeleteTerminalFile(&ctx, 'A', "OLD.DAT"), TARVEX_ACK);
    EXPECT_EQ(fake::Count("ACK:A"), 1);
    // The file went with the first call, so the answer is now NO and the count of acknowledgements
    // stays at 1.
    EXPECT_EQ(DeleteTerminalFile(&ctx, 'A', "OLD.DAT"), TARVEX_NO);
    EXPECT_EQ(fake::Count("ACK:A"), 1);
    EXPECT_EQ(EraseTerminalFile(&ctx, 'A', "OLD.DAT"), TARVEX_NO);
    EXPECT_EQ(fake::Count("ACK:A"), 2);  // the erase after a stop acknowledges whatever came back
}

TEST_F(OpsTest, FreeSpaceIsTheThirdFieldAndAlwaysAcknowledged) {
    // A field is a third of the answer's length, rounded down, so a leftover character at the end
    // is dropped. In "0000xx" the third field is "xx", which counts as 0, and a failed status
    // gives 0 whatever the text holds.
    struct Case { const char* space; int status; int64_t kb; } cases[] = {
        {"001000000100", TARVEX_OK, 100},   // fields of 4: "0010" "0000" "0100"
        {"  64  32  10", TARVEX_OK, 10},
        {"1234567", TARVEX_OK, 56},          // 7 / 3 = 2: the third field is "56"
        {"0000xx", TARVEX_OK, 0},
        {"000000000100", TARVEX_TIMEOUT, 0},
    };
    for (const auto& c : cases) {
        // Clears the count of the row before; the terminal's answers must be set after this, as
        // they are wiped too.
        fake::Reset();
        terminal().space = c.space;
        terminal().spaceStatus = c.status;
        EXPECT_EQ(ReadFreeSpaceKb(&ctx, 'A'), c.kb) << c.space;
        EXPECT_EQ(fake::Count("ACK:A"), 1) << c.space;
    }
}

TEST_F(OpsTest, TenKbFreeAndAOneByteOldCopyMakeElevenKb) {
    terminal().space = "000000000010";
    terminal().files["NEW.DAT"] = {"x", false, false, {}};
    const DownloadSpace space = CheckDownloadSpace(&ctx, 'A', "NEW.DAT");
    EXPECT_EQ(space.freeKb, 10);
    // The old copy's single byte counts as a whole KB that the download gets back: 10 + 1 = 11 KB,
    // or 11264 bytes. The two checks below put the border there: 11264 bytes fit, 11265 do not.
    EXPECT_EQ(space.availableBytes, 11 * 1024);
    EXPECT_TRUE(11 * 1024 <= space.availableBytes);
    EXPECT_FALSE(11 * 1024 + 1 <= space.availableBytes);
    // One for the free space and one for the information on the old copy.
    EXPECT_EQ(fake::Count("ACK:A"), 2);

    // No old copy: its answer is still acknowledged and it counts for nothing.
    fake::Reset();
    terminal().space = "000000000010";
    EXPECT_EQ(CheckDownloadSpace(&ctx, 'A', "NEW.DAT").availableBytes, 10 * 1024);
    EXPECT_EQ(fake::Count("ACK:A"), 2);
}

TEST_F(OpsTest, OldCopyKbRoundsUpAndIgnoresTextWithoutNumber) {
    // Sizes round up to whole KB, so 1025 bytes make 2. A file in use counts as well, but after a
    // NO the text is ignored, even if it holds a number.
    struct Case { int status; const char* info; int64_t kb; } cases[] = {
        {TARVEX_YES, "1", 1}, {TARVEX_YES, "1024", 1}, {TARVEX_YES, "1025", 2},
        {TARVEX_USE, "2048", 2}, {TARVEX_YES, "", 0}, {TARVEX_YES, "n/a", 0}, {TARVEX_NO, "5000", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(OldCopyKb(FileInfoAnswer{c.status, c.info}), c.kb) << c.info;
}

TEST_F(OpsTest, OpeningAcknowledgesAndUploadTakesEotAsReady) {
    // An EOT to the open for reading is reported as ACK, while a NO to the open for writing comes
    // back unchanged. Both answers are acknowledged.
    terminal().openReadAnswer = TARVEX_EOT;
    EXPECT_EQ(OpenTerminalFileForReading(&ctx, 'A', "F.DAT"), TARVEX_ACK);
    terminal().openWriteAnswer = TARVEX_NO;
    EXPECT_EQ(OpenTerminalFileForWriting(&ctx, 'A', "F.DAT"), TARVEX_NO);
    EXPECT_EQ(fake::Count("ACK:A"), 2);
}

TEST_F(OpsTest, Download240BytesSendsTwoBlocksThenCloses) {
    // 240 is exactly two blocks of 120, so the third step must close and not send an empty block.
    DownloadTransfer job(&ctx, 'A', localFile(240), 240);
    OpenTerminalFileForWriting(&ctx, 'A', "F.DAT");
    log().clear();
    EXPECT_EQ(job.step(), DownloadTransfer::Step::Sent);
    EXPECT_EQ(job.step(), DownloadTransfer::Step::Sent);
    EXPECT_EQ(job.done(), 240);
    EXPECT_EQ(job.step(), DownloadTransfer::Step::Closed);
    // Each block is logged with its length, its position and its first four characters. Position
    // 120 starts with 'q' because 120 % 26 = 16.
    EXPECT_EQ(log(), (std::vector<std::string>{"Y:A:120@0:abcd", "Y:A:120@120:qrst", "Z:A"}));
    EXPECT_EQ(fake::TheLine().written['A']["F.DAT"].size(), 240u);
}

TEST_F(OpsTest, DownloadOfAnEmptyFileClosesAtOnce) {
    DownloadTransfer job(&ctx, 'A', localFile(0), 0);
    OpenTerminalFileForWriting(&ctx, 'A', "E.DAT");
    log().clear();
    EXPECT_EQ(job.step(), DownloadTransfer::Step::Closed);
    EXPECT_EQ(log(), std::vector<std::string>{"Z:A"});
}

TEST_F(OpsTest, RefusedBlockGoesAgainFromTheSamePosition) {
    // Counts blocks as sent, repeats included: the block at 120 is refused on sends 2 and 3 and
    // accepted on send 4.
    terminal().refuseBlocks = {2, 3};
    terminal().closeRefusals = 1;
    std::FILE* f = localFile(250);
    DownloadTransfer job(&ctx, 'A', f, 250);
    OpenTerminalFileForWriting(&ctx, 'A', "R.DAT");
    log().clear();
    using S = DownloadTransfer::Step;
    std::vector<S> steps;
    std::vector<int> failures;
    // Seven steps: three accepted blocks (120 + 120 + 10), two refusals, one refused close and the
    // close that succeeds.
    for (int i = 0; i < 7; ++i) {
        steps.push_back(job.step());
        failures.push_back(job.failures());
    }
    EXPECT_EQ(steps, (std::vector<S>{S::Sent, S::Refused, S::Refused, S::Sent, S::Sent,
                                     S::CloseRefused, S::Closed}));
    EXPECT_EQ(failures, (std::vector<int>{0, 1, 2, 0, 0, 1, 0})) << "failures in a row";
    EXPECT_EQ(log(), (std::vector<std::string>{"Y:A:120@0:abcd", "Y:A:120@120:qrst",
                                               "Y:A:120@120:qrst", "Y:A:120@120:qrst",
                                               "Y:A:10@240:ghij", "Z:A", "Z:A"}));
    std::string expected;
    for (int i = 0; i < 250; ++i) expected += static_cast<char>('a' + i % 26);
    // The repeated block must appear once in the terminal's file, not three times.
    EXPECT_EQ(fake::TheLine().written['A']["R.DAT"], expected);
}

TEST_F(OpsTest, ShortReadStopsTheDownloadBeforeSending) {
    std::FILE* f = localFile(100);
    // The first block wants 120 bytes but the file yields only 100, so the step fails before
    // anything goes out. Closing the terminal's file is left to the caller.
    DownloadTransfer job(&ctx, 'A', f, 200);  // the file shrank after its size was taken
    log().clear();
    EXPECT_EQ(job.step(), DownloadTransfer::Step::ReadFailed);
    EXPECT_EQ(fake::Count("Y:"), 0);
    EXPECT_EQ(job.close(), TARVEX_ACK);
}

TEST_F(OpsTest, UploadWritesEveryBlockAndEndsAtEndOfFile) {
    std::string data(250, 'q');
    data[0] = 'S';
    terminal().files["UP.DAT"] = {data, false, false, {}};
    // Requests 2, 4 and 5 stay unanswered. Each must be followed by another request for the same
    // data, with nothing lost or doubled in the local file.
    terminal().silentBlocks = {2, 4, 5};
    ASSERT_EQ(OpenTerminalFileForReading(&ctx, 'A', "UP.DAT"), TARVEX_ACK);
    std::FILE* out = std::tmpfile();
    files.push_back(out);
    UploadTransfer job(&ctx, 'A', out, 250);
    log().clear();
    using S = UploadTransfer::Step;
    std::vector<S> steps;
    std::vector<int> failures;
    for (int i = 0; i < 7; ++i) {
        steps.push_back(job.step());
        failures.push_back(job.failures());
    }
    EXPECT_EQ(steps, (std::vector<S>{S::Received, S::NoData, S::Received, S::NoData, S::NoData,
                                     S::Received, S::Finished}));
    EXPECT_EQ(failures, (std::vector<int>{0, 1, 0, 1, 2, 0, 0})) << "failures in a row";
    EXPECT_EQ(job.done(), 250);
    EXPECT_EQ(fake::Count("ACK:A"), 4);  // three blocks and the end of file; no answer, no ACK
    // Larger than the 250 bytes expected, so surplus bytes in the file would show in the
    // comparison.
    std::string got(300, '\0');
    std::rewind(out);
    got.resize(std::fread(got.data(), 1, got.size(), out));
    EXPECT_EQ(got, data);
}

TEST_F(OpsTest, GivingUpClosesADownloadButNotAnUpload) {
    // A download given up closes its terminal file, or the terminal keeps it open (in use).
    terminal().files["UP.DAT"] = {std::string(50, 'x'), false, false, {}};
    DownloadTransfer down(&ctx, 'A', localFile(10), 10);
    UploadTransfer up(&ctx, 'A', localFile(0), 50);
    log().clear();
    EXPECT_EQ(down.giveUp(), TARVEX_ACK);
    EXPECT_EQ(log(), (std::vector<std::string>{"NAK:A", "Z:A"}));
    log().clear();
    up.giveUp();
    EXPECT_EQ(log(), (std::vector<std::string>{"NAK:A"}));
}

TEST_F(OpsTest, UploadShortWriteRejectsTheBlock) {
    terminal().files["UP.DAT"] = {std::string(50, 'x'), false, false, {}};
    OpenTerminalFileForReading(&ctx, 'A', "UP.DAT");
    // A Linux device on which every write fails for lack of space. Fifty bytes would fit in the
    // stream's buffer and seem written, so the expected failure also shows that the step pushes
    // them out before it answers the terminal.
    std::FILE* full = std::fopen("/dev/full", "wb");
    ASSERT_NE(full, nullptr);
    files.push_back(full);
    UploadTransfer job(&ctx, 'A', full, 50);
    log().clear();
    EXPECT_EQ(job.step(), UploadTransfer::Step::WriteFailed);
    EXPECT_EQ(log(), (std::vector<std::string>{"Y:A", "NAK:A"}));
    // A rejected block must not count as progress.
    EXPECT_EQ(job.done(), 0);
}

TEST(UploadTotal, IsTheSizeOrMinusOneWithoutNumber) {
    EXPECT_EQ(UploadTotal(FileInfoAnswer{TARVEX_YES, "4096"}), 4096);
    EXPECT_EQ(UploadTotal(FileInfoAnswer{TARVEX_YES, "unknown"}), -1);
    EXPECT_EQ(UploadTotal(FileInfoAnswer{TARVEX_USE, ""}), -1);
}

TEST(AcknowledgePause, WaitsOnlyWhenTheContextAsks) {
    TarvexContext ctx{};
    auto timed = [&] {
        const auto t0 = std::chrono::steady_clock::now();
        AcknowledgePause(&ctx);
        return std::chrono::steady_clock::now() - t0;
    };
    // The shortest of a few calls: one thread held back once on a busy machine is no pause.
    auto shortest = timed();
    for (int i = 0; i < 4; ++i) shortest = std::min(shortest, timed());
    EXPECT_LT(shortest, std::chrono::milliseconds(70));
    ctx.ackPause = 1;
    // One call is enough here: a busy machine can lengthen the pause but not shorten it.
    EXPECT_GE(timed(), std::chrono::milliseconds(75));
}
