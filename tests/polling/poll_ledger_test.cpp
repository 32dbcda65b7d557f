// The poll file's ledger: a record written before the line dropped, and so never acknowledged to
// the terminal, is not written again when it comes again; not in the same run, not after the
// program started afresh; but it is when the file no longer holds it. Only those records are
// skipped: a terminal that counts its ids afresh, with an epoch or without one, gets its new
// records written even where they look like the old ones; a confused terminal that draws a new
// epoch for every answer is stopped; and the ledger stays small however many records pass.
#include "test_folder.h"
#include "core/address.h"
#include "ops/poll.h"
#include "ops/poll_file.h"
#include "ops/poll_file_sink.h"
#include "ops/poll_ledger.h"
#include "ops/state_folder.h"

#include "tarvex.h"
#include "tarvex/sim/sim.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <memory>
#include <sstream>
#include <string>
#include <vector>
#include <unistd.h>

namespace fs = std::filesystem;
using ops::DrainEnd;
using ops::PollLedger;

namespace {

const std::uint8_t* BytesOf(const std::string& s) { return reinterpret_cast<const std::uint8_t*>(s.data()); }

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
        open(false);
    }
    void TearDown() override {
        sink.reset();
        file.close();
        Tarvex_Done(&ctx);
        server->stop();
        fs::remove_all(dir);
    }
    // The poll file opened as a polling run opens it, with a sink of its own.
    void open(bool append) {
        sink.reset();
        ASSERT_TRUE(file.open(pollFile.string(), append)) << file.error();
        startAfresh();
    }
    // No program holds the poll file any more, and it holds what the test wrote (an empty text:
    // it is left as it is).
    void handMade(const std::string& content) {
        sink.reset();
        file.close();
        if (!content.empty()) std::ofstream(pollFile, std::ios::binary) << content;
    }
    // A new program: the ledger read back from disk.
    void startAfresh() { sink = std::make_unique<ops::PollFileSink>(file, ops::ThisProcess("test", "here"), state); }
    void queue(int from, int to) {
        line.edit('B', [&](tarvex::sim::Terminal& t) {
            for (int i = from; i < to; ++i) t.queueRecord(Record(i));
        });
    }
    std::string contents() {
        std::ifstream in(pollFile, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    ops::DrainResult drain() { return ops::DrainAddress(&ctx, 'B', *sink, nullptr, ops::Pause::AsLineAsks); }
    // Drains until the line drops after the first poll answer: its records are in the file, but
    // the terminal never heard them acknowledged. Then the line is connected again.
    void drainUntilTheLineDrops(int expected = 8) {
        // The cut counts the frames of one connection.
        Tarvex_Disconnect(&ctx);
        ASSERT_NE(Tarvex_Connect(&ctx), 0);
        tarvex::sim::Faults cut;
        cut.cutAfter = 1;
        line.setFaults(cut);
        const ops::DrainResult r = drain();
        EXPECT_EQ(r.end, DrainEnd::TimedOut);
        EXPECT_EQ(r.records, expected) << "one poll answer";
        line.setFaults({});
        ASSERT_NE(Tarvex_Connect(&ctx), 0);
    }

    // A fresh poll file; the terminal queues 20 records from first, and the line drops after the
    // first answer of 8.
    void lineDropsAfterAnAnswer(int first) {
        open(false);
        queue(first, first + 20);
        drainUntilTheLineDrops();
    }

    fs::path dir, pollFile, state;
    tarvex::sim::Line line;
    std::unique_ptr<tarvex::sim::Server> server;
    int port = 0;
    TarvexContext ctx{};
    ops::PollFile file;
    std::unique_ptr<ops::PollFileSink> sink;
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
        const int first = 100 * round++;
        lineDropsAfterAnAnswer(first);
        ASSERT_EQ(contents(), Records(first, first + 8));
        if (c.programStartsAfresh) startAfresh();
        if (c.fileEmptied) open(false);
        const ops::DrainResult r = drain();
        EXPECT_EQ(r.end, DrainEnd::EndOfRecords);
        EXPECT_EQ(r.known, c.known);
        EXPECT_EQ(r.records, 20 - c.known);
        EXPECT_EQ(contents(), Records(first, first + 20)) << "each record once";
    }
}

// A terminal that starts its ids again and queues records with the same bytes ("A,IN" twice is
// an ordinary day): with an epoch the epoch tells them apart; without one nothing does, yet
// they are new and must be written.
TEST_F(LedgerTest, ATerminalThatCountsAfreshGetsItsNewRecordsWritten) {
    struct Case {
        const char* what;
        bool tellsEpoch;
    };
    const Case cases[] = {{"under a new epoch", true}, {"a terminal without an epoch", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open(false);
        line.edit('B', [&](tarvex::sim::Terminal& t) { t.tellsEpoch = c.tellsEpoch; });
        queue(0, 3);
        ASSERT_EQ(drain().records, 3);
        // The terminal starts its ids again; its new records carry the old ids and bytes. The
        // program polls it afresh on a new connection.
        line.edit('B', [](tarvex::sim::Terminal& t) { t.restartRecordIds(); });
        queue(0, 3);
        Tarvex_Disconnect(&ctx);
        ASSERT_NE(Tarvex_Connect(&ctx), 0);
        startAfresh();
        const ops::DrainResult r = drain();
        EXPECT_EQ(r.records, 3);
        EXPECT_EQ(r.known, 0);
        EXPECT_EQ(contents(), Records(0, 3) + Records(0, 3));
    }
}

// A record too long to leave room for the epoch entry, at the head of the queue after a
// reconnect, comes without the epoch it was noted under: it is still known.
TEST_F(LedgerTest, ALongRecordSentAgainAfterAReconnectIsWrittenOnce) {
    const std::string longRecord(250, 'L');
    line.edit('B', [&](tarvex::sim::Terminal& t) {
        t.queueRecord(longRecord);
        t.queueRecord(Record(1));
    });
    drainUntilTheLineDrops(1);
    ASSERT_EQ(contents(), longRecord);
    startAfresh();
    const ops::DrainResult r = drain();
    EXPECT_EQ(r.end, DrainEnd::EndOfRecords);
    EXPECT_EQ(r.known, 1);
    EXPECT_EQ(contents(), longRecord + Record(1));
}

// A terminal that draws a new epoch for every answer would hand the same records out for ever.
// The drain ends at the second change: each record written at most once more than it was sent,
// and the passes leave that terminal alone from then on.
TEST_F(LedgerTest, AConfusedTerminalIsStoppedWithEachRecordWrittenAtMostTwice) {
    line.edit('B', [](tarvex::sim::Terminal& t) { t.newEpochEveryAnswer = true; });
    queue(0, 3);
    ops::PollPasses passes = ops::PollPasses::Only(1);
    core::Int32LE flags[32]{};
    flags[1] = 1;
    const ops::PollStep step = ops::PollTick(passes, &ctx, flags, *sink, nullptr, nullptr);
    EXPECT_EQ(step.drain.end, DrainEnd::Confused);
    EXPECT_LE(step.drain.records, 6);
    const std::string all = contents();
    EXPECT_EQ(all.substr(0, Records(0, 3).size()), Records(0, 3));
    EXPECT_LE(all.size(), 2 * Records(0, 3).size());
    for (int i = 0; i < 40; ++i)
        EXPECT_NE(ops::PollTick(passes, &ctx, flags, *sink, nullptr, nullptr).tick.kind, ops::PollPasses::Tick::Poll);
    EXPECT_EQ(contents(), all);
}

// The ledger keeps only what can come again: however many records pass through it, on however
// many terminals, its file keeps the size it was made with (what is written over it each time is
// one answer per terminal), and a program starting afresh reads back what the last sync wrote.
TEST_F(LedgerTest, TheLedgerStaysSmallHoweverManyRecordsPass) {
    const std::string letters = "BCDEFGHIJ";
    for (char letter : letters.substr(1)) line.add(letter, tarvex::sim::Model::KV450);
    for (char letter : letters)
        line.edit(letter, [&](tarvex::sim::Terminal& t) {
            for (int i = 0; i < 400; ++i) t.queueRecord(Record(i));
        });
    for (char letter : letters) {
        const ops::DrainResult r = ops::DrainAddress(&ctx, letter, *sink, nullptr, ops::Pause::Never);
        ASSERT_EQ(r.end, DrainEnd::EndOfRecords);
        EXPECT_EQ(fs::file_size(sink->ledger()->file()), 2 * PollLedger::kSmallestHalf) << letter;
        EXPECT_EQ(sink->ledger()->remembered(letter), 0u) << "after the end of records nothing can come again";
    }
    EXPECT_EQ(contents().size(), letters.size() * 400 * Record(0).size());
}

// Each sync writes over the half of the file that does not hold the latest: a write cut short by
// a power cut spoils only that half, and the next program takes up the one written before it.
TEST_F(LedgerTest, AWriteCutShortLeavesWhatTheSyncBeforeWrote) {
    const std::string a = Record(1), b = Record(2);
    handMade(a + b);
    const std::string identity = ops::FileIdentity(pollFile);
    PollLedger ledger(pollFile, identity, state);
    ledger.note({'B', 7, 42}, BytesOf(a), a.size(), a.size());
    ASSERT_TRUE(ledger.sync());
    ledger.heard('B');
    ledger.note({'B', 8, 42}, BytesOf(b), b.size(), a.size() + b.size());
    ASSERT_TRUE(ledger.sync());
    // What a fresh program finds at the head of a drain: a, b. (Each asked of a copy of the
    // file, since a record not held is news the ledger writes.)
    const auto holds = [&](std::uint16_t id, const std::string& record) {
        const fs::path copy = dir / "copy";
        fs::remove_all(copy);
        fs::create_directories(copy);
        fs::copy_file(ledger.file(), copy / ledger.file().filename());
        PollLedger again(pollFile, identity, copy);
        again.beginDrain('B');
        return again.holds({'B', id, 42}, BytesOf(record), record.size());
    };
    const auto held = [&] { return std::make_pair(holds(7, a), holds(8, b)); };
    EXPECT_EQ(held(), std::make_pair(false, true)) << "the latest sync";
    // Where each half's notes are, and a cut in one: zeros from the middle of its text on.
    std::string text;
    {
        std::ifstream in(ledger.file(), std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), {});
    }
    const std::size_t halfBytes = PollLedger::kSmallestHalf;
    ASSERT_EQ(text.size(), 2 * halfBytes);
    const auto cut = [&](std::size_t half) {
        const std::size_t from = text.find("\nn ", half * halfBytes) + 8;
        std::fstream io(ledger.file(), std::ios::binary | std::ios::in | std::ios::out);
        io.seekp(static_cast<std::streamoff>(from));
        const std::string zeros(40, '\0');
        io.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
    };
    const std::size_t latest = text.find("\nseq 2\n") < halfBytes ? 0 : 1;
    cut(latest);
    EXPECT_EQ(held(), std::make_pair(true, false)) << "the latest half cut short: the one before";
    cut(1 - latest);
    EXPECT_EQ(held(), std::make_pair(false, false)) << "both halves spoilt: nothing is skipped";
}

// Many terminals left with an answer each (drains that ended at a time-out) outgrow the smallest
// halves: the file is made afresh with larger ones, read back whole, and made small again once
// the notes are heard.
TEST_F(LedgerTest, TheLedgerGrowsForManyNotesAndShrinksAfter) {
    const std::string a = Record(1);
    handMade(a);
    const std::string identity = ops::FileIdentity(pollFile);
    PollLedger ledger(pollFile, identity, state);
    const std::string letters = "BCDEFGHIJKLMNOPQRSTUVWXY0123456";
    for (char letter : letters)
        for (std::uint16_t id = 1; id <= 8; ++id) ledger.note({letter, id, 42}, BytesOf(a), a.size(), a.size());
    ASSERT_TRUE(ledger.sync());
    EXPECT_GT(fs::file_size(ledger.file()), 2 * PollLedger::kSmallestHalf);
    for (char letter : {'B', '6'}) {
        PollLedger again(pollFile, identity, state);
        EXPECT_EQ(again.remembered(letter), 8u) << letter;
    }
    for (char letter : letters) ledger.heard(letter);
    ASSERT_TRUE(ledger.sync());
    EXPECT_EQ(fs::file_size(ledger.file()), 2 * PollLedger::kSmallestHalf);
    EXPECT_EQ(PollLedger(pollFile, identity, state).remembered('6'), 0u);
}

TEST_F(LedgerTest, ANoteCountsOnlyForTheRecordTheFileHoldsWhereItWasWritten) {
    const std::string a = Record(1), b = Record(2);
    handMade("");
    const std::string identity = ops::FileIdentity(pollFile);
    PollLedger ledger(pollFile, identity, state);
    // Noted as ending past what the file holds (the program stopped before the write): not held.
    ledger.note({'B', 7, 42}, BytesOf(a), a.size(), a.size());
    ASSERT_TRUE(ledger.sync());
    ledger.beginDrain('B');
    EXPECT_FALSE(ledger.holds({'B', 7, 42}, BytesOf(a), a.size()));
    std::ofstream(pollFile, std::ios::binary) << a;
    ledger.note({'B', 7, 42}, BytesOf(a), a.size(), a.size());
    ASSERT_TRUE(ledger.sync());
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
        {"a short record without the epoch", 'B', 7, 0, a, false},
        {"another id", 'B', 8, 42, a, false},
        {"another terminal", 'C', 7, 42, a, false},
    };
    for (const Case& c : cases) {
        // Read back from disk each time, at the head of a drain, as the next program would.
        PollLedger again(pollFile, identity, state);
        again.beginDrain(c.letter);
        EXPECT_EQ(again.holds({c.letter, c.id, c.epoch}, BytesOf(c.record), c.record.size()), c.held) << c.what;
    }
    EXPECT_EQ(ledger.file().parent_path(), state);
    EXPECT_EQ(PollLedger(dir / "Other.Dat", ops::FileIdentity(dir / "Other.Dat"), state).remembered('B'), 0u)
        << "another poll file has a ledger of its own";
    EXPECT_EQ(PollLedger(pollFile, identity).file().parent_path(), ops::StateFolder() / "poll");
    // Past the head of the drain (a record that was not sent again) nothing is skipped.
    ledger.beginDrain('B');
    EXPECT_FALSE(ledger.holds({'B', 9, 42}, BytesOf(b), b.size()));
    EXPECT_FALSE(ledger.holds({'B', 7, 42}, BytesOf(a), a.size()));
}

namespace {

// The poll file's sink, counting what is on disk: the records kept, and of those the ones
// synced. At each record kept, the terminal has dropped only records the disk has; the first
// time it is otherwise is kept for the test to report.
class CountingSink : public ops::RecordSink {
public:
    CountingSink(ops::RecordSink& inner, tarvex::sim::Line& line, char letter)
        : inner_(inner), line_(line), letter_(letter) {}
    bool begin(char letter) override { return inner_.begin(letter); }
    bool holds(const ops::RecordKey& key, const std::uint8_t* bytes, std::size_t length) override {
        return inner_.holds(key, bytes, length);
    }
    bool keep(const ops::RecordKey& key, const std::uint8_t* bytes, std::size_t length) override {
        check();
        if (!inner_.keep(key, bytes, length)) return false;
        ++kept;
        return true;
    }
    bool sync() override {
        if (!inner_.sync()) return false;
        synced = kept;
        ++syncs;
        return true;
    }
    void heard(char letter) override { inner_.heard(letter); }
    void end(char letter) override {
        inner_.end(letter);
        check();
    }
    std::string error() const override { return inner_.error(); }
    void check() {
        std::uint64_t delivered = 0;
        line_.inspect(letter_, [&](const tarvex::sim::Terminal& t) { delivered = t.recordsDelivered; });
        if (delivered > synced && fault.empty())
            fault = "the terminal dropped " + std::to_string(delivered) + " records, " + std::to_string(synced) +
                    " were on disk";
    }

    std::uint64_t kept = 0, synced = 0, syncs = 0;
    std::string fault;

private:
    ops::RecordSink& inner_;
    tarvex::sim::Line& line_;
    char letter_;
};

// A record leaves the terminal only once it is on the disk: the request that acknowledges an
// answer's records goes out after they were synced, one sync per answer, not per record.
TEST_F(LedgerTest, ARecordLeavesTheTerminalOnlyOnceItIsOnDisk) {
    queue(0, 600);
    CountingSink counting(*sink, line, 'B');
    const ops::DrainResult r = ops::DrainAddress(&ctx, 'B', counting, nullptr, ops::Pause::Never);
    ASSERT_EQ(r.end, DrainEnd::EndOfRecords);
    EXPECT_EQ(r.records, 600);
    EXPECT_EQ(counting.fault, "");
    EXPECT_EQ(counting.synced, 600u);
    EXPECT_GT(counting.syncs, 1u);
    EXPECT_LT(counting.syncs, 600u / 4) << "one sync per answer of several records";
    EXPECT_EQ(contents(), Records(0, 600));
}

}  // namespace

// The ledgers earlier versions wrote, laid out here as they wrote them.
namespace {

std::uint64_t Fnv(const std::string& s) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (unsigned char c : s) {
        h ^= c;
        h *= 0x100000001b3ull;
    }
    return h;
}

// An earlier version's ledger name: the hash of what named the poll file.
std::string EarlierName(const std::string& named) {
    std::ostringstream name;
    name << std::hex << std::setw(16) << std::setfill('0') << Fnv(named) << ".ledger";
    return name.str();
}

// How the first version named the poll file: its resolved path.
std::string FirstVersionPath(const fs::path& pollFile) {
    const std::u8string u = fs::weakly_canonical(fs::absolute(pollFile)).u8string();
    return std::string(u.begin(), u.end());
}

std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The notes of the latest half of a ledger of this kind, "letter epoch id end length hash" each
// (the fields every version wrote).
std::vector<std::string> LatestNotes(const fs::path& ledger) {
    const std::string text = Slurp(ledger);
    const std::size_t halfBytes = text.size() / 2;
    std::vector<std::string> best;
    unsigned long long bestSeq = 0;
    for (std::size_t half = 0; half < 2; ++half) {
        std::istringstream in(text.substr(half * halfBytes, halfBytes));
        std::string line;
        std::vector<std::string> notes;
        unsigned long long seq = 0;
        while (std::getline(in, line) && line.compare(0, 4, "end ") != 0) {
            if (line.compare(0, 4, "seq ") == 0) seq = std::stoull(line.substr(4));
            if (line.compare(0, 2, "n ") == 0) notes.push_back(line.substr(2));
        }
        if (seq > bestSeq) {
            bestSeq = seq;
            best = notes;
        }
    }
    return best;
}

void Write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

}  // namespace

// The first poll after an upgrade: the ledger an earlier version kept of the last answer before
// the line dropped is taken up, the answer sent again is written once, and the ledger is of this
// kind from then on (the first version's, under a name of its own, gone; the log replaced at the
// name it shares with this kind).
TEST_F(LedgerTest, AfterAnUpgradeTheLastAnswerAnEarlierLedgerNotedIsWrittenOnce) {
    enum class Version { First, Log };
    struct Case {
        const char* what;
        Version version;
    };
    const Case cases[] = {
        {"the first version's ledger", Version::First},
        {"the log of the version before", Version::Log},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int first = 100 * round++;
        lineDropsAfterAnAnswer(first);
        std::vector<std::string> notes = LatestNotes(sink->ledger()->file());
        notes.erase(std::remove_if(notes.begin(), notes.end(), [](const std::string& n) { return n[0] != 'B'; }),
                    notes.end());
        ASSERT_EQ(notes.size(), 8u);
        const std::string identity = file.identity();
        ASSERT_EQ(sink->ledger()->file(), state / EarlierName(identity)) << "the log's name is this kind's";
        sink.reset();
        fs::remove_all(state);
        // The notes as the earlier version wrote them: with another terminal's answer, and a
        // last line cut short by a stop.
        fs::path earlier;
        std::string text;
        if (c.version == Version::First) {
            earlier = state / EarlierName(FirstVersionPath(pollFile));
            text = "tarvex poll ledger 1\nfile " + FirstVersionPath(pollFile) + "\nC 2a 7 26 26 1f\n";
            for (const std::string& n : notes) text += n + "\n";
            text += "B 2a";
        } else {
            earlier = state / EarlierName(identity);
            // An answer heard before ("c B" after its notes), then the last one.
            text = "tarvex poll ledger 2\nfile " + identity + "\nn C 2a 7 26 26 1f\nn B 2a 900 26 26 1f\nc B\n";
            for (const std::string& n : notes) text += "n " + n + "\n";
            text += "n B 2a";
        }
        Write(earlier, text);
        startAfresh();
        const ops::DrainResult r = drain();
        EXPECT_EQ(r.end, DrainEnd::EndOfRecords);
        EXPECT_EQ(r.known, 8);
        EXPECT_EQ(r.records, 12);
        EXPECT_EQ(r.warning, "");
        EXPECT_EQ(contents(), Records(first, first + 20)) << "each record once";
        EXPECT_EQ(sink->ledger()->remembered('C'), 1u) << "the other terminal's note is kept";
        EXPECT_EQ(fs::file_size(sink->ledger()->file()), 2 * PollLedger::kSmallestHalf) << "of this kind";
        EXPECT_EQ(fs::exists(earlier), c.version == Version::Log) << "the first version's file is removed";
        EXPECT_EQ(PollLedger(pollFile, identity, state).remembered('C'), 1u) << "read back in this kind";
    }
}

// What stands at a ledger's place and is no ledger of this poll file, of any version, is said
// once, like a ledger that cannot be written; polling goes on with an empty ledger (a record
// sent again is written again), which replaces it.
TEST_F(LedgerTest, AnUnreadableLedgerIsSaidOnceAndReplacedByAnEmptyOne) {
    struct Case {
        const char* what;
        bool firstVersionsName;
        std::string text;
    };
    const Case cases[] = {
        {"something else", false, "not a ledger\n"},
        {"empty", false, ""},
        {"a log of another poll file", false, "tarvex poll ledger 2\nfile 1-2\nn B 2a 1 26 26 1f\n"},
        {"the first version's, header cut short", true, "tarvex poll"},
        {"both halves of this kind spoilt", false, std::string(2 * PollLedger::kSmallestHalf, '\xab')},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int first = 100 * round++;
        lineDropsAfterAnAnswer(first);
        const fs::path earlier =
            state / EarlierName(c.firstVersionsName ? FirstVersionPath(pollFile) : file.identity());
        sink.reset();
        fs::remove_all(state);
        Write(earlier, c.text);
        startAfresh();
        const ops::DrainResult r = drain();
        EXPECT_EQ(r.end, DrainEnd::EndOfRecords);
        EXPECT_EQ(r.known, 0);
        EXPECT_NE(r.warning.find("the poll ledger " + earlier.string() + " cannot be read"), std::string::npos)
            << r.warning;
        EXPECT_NE(r.warning.find("may be written twice"), std::string::npos) << r.warning;
        EXPECT_EQ(contents(), Records(first, first + 8) + Records(first, first + 20));
        EXPECT_EQ(fs::exists(earlier), !c.firstVersionsName);
        EXPECT_EQ(fs::file_size(sink->ledger()->file()), 2 * PollLedger::kSmallestHalf);
        queue(first + 20, first + 22);
        startAfresh();
        const ops::DrainResult next = drain();
        EXPECT_EQ(next.records, 2);
        EXPECT_EQ(next.warning, "") << "replaced";
    }
}

// The first version kept the newest 128 notes of each terminal, not saying which it heard: what
// is taken up is the newest of them that an answer can carry, which fits this kind for all 32
// terminals.
TEST_F(LedgerTest, TheFirstVersionsManyNotesAreTakenUpToAnAnswersWorth) {
    const std::string a = Record(1);
    handMade(a);
    std::ostringstream hash;
    hash << std::hex << Fnv(a);
    std::string text = "tarvex poll ledger 1\nfile " + FirstVersionPath(pollFile) + "\n";
    for (int id = 1; id <= 128; ++id)
        for (int i = 0; i < 32; ++i)
            text += std::string(1, core::AddressLetter(i)) + " 2a " + std::to_string(id) + " " +
                    std::to_string(a.size()) + " " + std::to_string(a.size()) + " " + hash.str() + "\n";
    const fs::path earlier = state / EarlierName(FirstVersionPath(pollFile));
    Write(earlier, text);
    const std::string identity = ops::FileIdentity(pollFile);
    {
        PollLedger ledger(pollFile, identity, state);
        for (int i = 0; i < 32; ++i)
            EXPECT_EQ(ledger.remembered(core::AddressLetter(i)), PollLedger::kMostInAnAnswer);
        ASSERT_TRUE(ledger.sync()) << ledger.error();
    }
    EXPECT_FALSE(fs::exists(earlier));
    // Read back in this kind, at the head of a drain (the last asked is not held, and heard).
    const auto holds = [&](std::uint16_t id) {
        PollLedger ledger(pollFile, identity, state);
        ledger.beginDrain('B');
        return ledger.holds({'B', id, 0x2a}, BytesOf(a), a.size());
    };
    EXPECT_TRUE(holds(128));
    EXPECT_TRUE(holds(128 - PollLedger::kMostInAnAnswer + 1));
    EXPECT_FALSE(holds(128 - PollLedger::kMostInAnAnswer));
    EXPECT_EQ(PollLedger(pollFile, identity, state).remembered('6'), PollLedger::kMostInAnAnswer);
}
