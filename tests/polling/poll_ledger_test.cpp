// The poll file's ledger: a record written before the line dropped, and so never acknowledged to
// the terminal, is not written again when it comes again; not in the same run, not after the
// program started afresh; but it is when the file no longer holds it, and a terminal that counts
// its ids afresh gets its new records written even where they look like the old ones.
#include "test_folder.h"
#include "ops/poll.h"
#include "ops/poll_ledger.h"
#include "ops/state_folder.h"

#include "tarvex.h"
#include "tarvex/sim/sim.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;
using ops::DrainEnd;
using ops::PollLedger;

namespace {

std::string Record(int i) {
    char text[32];
    std::snprintf(text, sizeof text, "%08d,20261220,0815,IN\r\n", i);
    return text;
}

std::string Records(int from, int to) {
    std::string out;
    for (int i = from; i < to; ++i) out += Record(i);
    return out;
}

class LedgerTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = testsupport::FreshCaseFolder("ledger");
        pollFile = dir / "Poll.Dat";
        state = dir / "state";
        line.add('B', tarvex::sim::Model::KV450);
        server = std::make_unique<tarvex::sim::Server>(line);
        port = server->startTcp(0);
        ASSERT_GT(port, 0);
        ASSERT_NE(Tarvex_Init(&ctx), 0);
        ASSERT_NE(Tarvex_TcpIp(&ctx, "127.0.0.1", std::to_string(port).c_str(), "1"), 0);
        ASSERT_NE(Tarvex_Connect(&ctx), 0);
        open("wb");
    }
    void TearDown() override {
        if (file) std::fclose(file);
        Tarvex_Done(&ctx);
        server->stop();
        fs::remove_all(dir);
    }
    void open(const char* mode) {
        if (file) std::fclose(file);
        file = std::fopen(pollFile.string().c_str(), mode);
        ASSERT_NE(file, nullptr);
        std::fseek(file, 0, SEEK_END);
    }
    void queue(int from, int to) {
        line.edit('B', [&](tarvex::sim::Terminal& t) {
            for (int i = from; i < to; ++i) t.queueRecord(Record(i));
        });
    }
    std::string contents() {
        std::fflush(file);
        std::ifstream in(pollFile, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    ops::DrainResult drain(PollLedger* ledger) {
        return ops::DrainAddress(&ctx, 'B', file, nullptr, ops::Pause::AsLineAsks, ledger);
    }
    // Drains until the line drops after the first poll answer: its records are in the file, but
    // the terminal never heard them acknowledged. Then the line is connected again.
    void drainUntilTheLineDrops(PollLedger* ledger) {
        // The cut counts the frames of one connection.
        Tarvex_Disconnect(&ctx);
        ASSERT_NE(Tarvex_Connect(&ctx), 0);
        tarvex::sim::Faults cut;
        cut.cutAfter = 1;
        line.setFaults(cut);
        const ops::DrainResult r = drain(ledger);
        EXPECT_EQ(r.end, DrainEnd::TimedOut);
        EXPECT_EQ(r.records, 8) << "one poll answer of 26-byte records";
        line.setFaults({});
        ASSERT_NE(Tarvex_Connect(&ctx), 0);
    }

    fs::path dir, pollFile, state;
    tarvex::sim::Line line;
    std::unique_ptr<tarvex::sim::Server> server;
    int port = 0;
    TarvexContext ctx{};
    std::FILE* file = nullptr;
};

}  // namespace

TEST_F(LedgerTest, ARecordWrittenBeforeTheLineDroppedIsWrittenOnce) {
    struct Case {
        const char* what;
        bool programStartsAfresh;  // a new ledger, from what the last one kept on disk
        bool fileEmptied;          // the poll file opened afresh (not appended to) in between
        int known;                 // records the second drain finds in the file already
    };
    const Case cases[] = {
        {"the same run", false, false, 8},
        {"the program started again", true, false, 8},
        {"the file emptied in between: it no longer holds them", false, true, 0},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int first = round * 100;
        ++round;
        open("wb");
        auto ledger = std::make_unique<PollLedger>(pollFile, state);
        queue(first, first + 20);
        drainUntilTheLineDrops(ledger.get());
        ASSERT_EQ(contents(), Records(first, first + 8));
        if (c.programStartsAfresh) ledger = std::make_unique<PollLedger>(pollFile, state);
        if (c.fileEmptied) open("wb");
        const ops::DrainResult r = drain(ledger.get());
        EXPECT_EQ(r.end, DrainEnd::EndOfRecords);
        EXPECT_EQ(r.known, c.known);
        EXPECT_EQ(r.records, 20 - c.known);
        EXPECT_EQ(contents(), Records(first, first + 20)) << "each record once";
    }
}

TEST_F(LedgerTest, ATerminalThatCountsAfreshGetsItsNewRecordsWritten) {
    PollLedger ledger(pollFile, state);
    queue(0, 3);
    ASSERT_EQ(drain(&ledger).records, 3);
    // The terminal starts its ids again; its new records carry the old ids and, here, the old
    // bytes too: only the epoch tells them apart.
    line.edit('B', [](tarvex::sim::Terminal& t) { t.restartRecordIds(); });
    queue(0, 3);
    const ops::DrainResult r = drain(&ledger);
    EXPECT_EQ(r.records, 3);
    EXPECT_EQ(r.known, 0);
    EXPECT_EQ(contents(), Records(0, 3) + Records(0, 3));
}

TEST_F(LedgerTest, ANoteCountsOnlyForTheRecordTheFileHoldsWhereItWasWritten) {
    const std::string a = Record(1), b = Record(2);
    auto bytes = [](const std::string& s) { return reinterpret_cast<const std::uint8_t*>(s.data()); };
    PollLedger ledger(pollFile, state);
    // Noted, then the program stopped before the write: not in the file, so not held.
    ASSERT_TRUE(ledger.note('B', 7, 42, bytes(a), a.size()));
    EXPECT_FALSE(ledger.holds('B', 7, 42, bytes(a), a.size()));
    ASSERT_EQ(std::fwrite(a.data(), 1, a.size(), file), a.size());
    std::fflush(file);
    struct Case {
        const char* what;
        char letter;
        std::uint16_t id;
        std::uint32_t epoch;
        const std::string& record;
        bool held;
    };
    const Case cases[] = {
        {"the record written", 'B', 7, 42, a, true},
        {"other bytes under its id", 'B', 7, 42, b, false},
        {"its id under another epoch", 'B', 7, 43, a, false},
        {"another id", 'B', 8, 42, a, false},
        {"another terminal", 'C', 7, 42, a, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ledger.holds(c.letter, c.id, c.epoch, bytes(c.record), c.record.size()), c.held) << c.what;
    // Kept on disk for the next run.
    EXPECT_TRUE(fs::exists(ledger.file()));
    EXPECT_EQ(ledger.file().parent_path(), state);
    EXPECT_TRUE(PollLedger(pollFile, state).holds('B', 7, 42, bytes(a), a.size()));
    EXPECT_FALSE(PollLedger(dir / "Other.Dat", state).holds('B', 7, 42, bytes(a), a.size()))
        << "another poll file has a ledger of its own";
    EXPECT_EQ(PollLedger(pollFile).file().parent_path(), ops::StateFolder() / "poll");
}

namespace {

// The ledger grows a line per record and is written afresh now and then: whatever point a run
// stopped at, the next run reads back exactly the newest records of each terminal.
TEST_F(LedgerTest, ALedgerKeptLineByLineReadsBackTheNewestRecordsAfterEveryRewrite) {
    auto bytes = [](const std::string& s) { return reinterpret_cast<const std::uint8_t*>(s.data()); };
    for (const int count : {1, 300, 513, 700}) {
        open("wb");
        fs::remove_all(state);
        {
            PollLedger ledger(pollFile, state);
            for (int i = 1; i <= count; ++i) {
                const std::string r = Record(i);
                ASSERT_TRUE(ledger.note('B', static_cast<std::uint16_t>(i), 1, bytes(r), r.size()));
                ASSERT_EQ(std::fwrite(r.data(), 1, r.size(), file), r.size());
                std::fflush(file);  // as a drain does before the next record
            }
        }
        const PollLedger again(pollFile, state);
        const int oldest = count > static_cast<int>(PollLedger::kRemembered)
                               ? count - static_cast<int>(PollLedger::kRemembered) + 1 : 1;
        for (int i : {1, oldest - 1, oldest, count}) {
            if (i < 1) continue;
            const std::string r = Record(i);
            EXPECT_EQ(again.holds('B', static_cast<std::uint16_t>(i), 1, bytes(r), r.size()), i >= oldest)
                << count << " records, record " << i;
        }
    }
}

}  // namespace
