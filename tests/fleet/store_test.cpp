// The record store on both engines, through the one interface: the schema's versions, leases and
// their fencing tokens, the guard against a record sent again, the order of sequence numbers.
// The PostgreSQL cases run on a server of the suite's own.
#include "postgres_server.h"
#include "test_folder.h"
#include "store/schedule.h"
#include "store/store.h"

#include <gtest/gtest.h>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <string>

namespace {

namespace fs = std::filesystem;

testsupport::PostgresServer* g_server = nullptr;

class PostgresEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        server_ = std::make_unique<testsupport::PostgresServer>();
        ASSERT_TRUE(server_->start()) << server_->error();
        g_server = server_.get();
    }
    void TearDown() override {
        g_server = nullptr;
        server_.reset();
    }

private:
    std::unique_ptr<testsupport::PostgresServer> server_;
};

const auto* const g_env = ::testing::AddGlobalTestEnvironment(new PostgresEnvironment);

// Runs SQL on the store behind the program's back (a newer schema, a wiped table).
void RawSql(const std::string& url, const std::string& sql) {
    if (url.rfind("sqlite:", 0) == 0) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(url.substr(7).c_str(), &db), SQLITE_OK);
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
        sqlite3_free(error);
        sqlite3_close(db);
        return;
    }
    PGconn* c = PQconnectdb(url.c_str());
    PGresult* r = PQexec(c, sql.c_str());
    EXPECT_EQ(PQresultStatus(r), PGRES_COMMAND_OK) << PQerrorMessage(c);
    PQclear(r);
    PQfinish(c);
}

class StoreTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(createStore());
        ASSERT_TRUE(db_->migrate()) << db_->error();
    }
    // An empty store of the case's own, opened as db_ with no schema yet.
    void createStore() {
        if (GetParam() == "sqlite") {
            dir_ = testsupport::FreshCaseFolder("store");
            url_ = "sqlite:" + (dir_ / "fleet.sqlite").string();
        } else {
            ASSERT_NE(g_server, nullptr);
            // A database per case, so that the cases share nothing but the server.
            const std::string name = "t" + std::to_string(++cases_);
            RawSql(g_server->url(), "CREATE DATABASE " + name);
            url_ = g_server->url();
            url_.replace(url_.find("/postgres?"), 10, "/" + name + "?");
        }
        db_ = open();
        ASSERT_TRUE(db_);
    }
    void TearDown() override {
        db_.reset();
        if (!dir_.empty()) fs::remove_all(dir_);
    }
    std::unique_ptr<store::Store> open() {
        std::string error;
        auto s = store::Open(url_, &error);
        EXPECT_TRUE(s) << error;
        return s;
    }
    store::Line line(const std::string& name, bool paused = false) {
        store::Line l;
        l.name = name;
        l.location = {1, 2, 3};
        l.schedule = "every 15m";
        l.dueAt = *db_->now();
        l.paused = paused;
        return l;
    }
    static store::Incoming record(char address, std::uint16_t id, std::uint32_t epoch, const std::string& text) {
        store::Incoming in;
        in.address = address;
        in.hasId = id != 0;
        in.id = id;
        in.epoch = epoch;
        in.bytes.assign(text.begin(), text.end());
        in.at = 1'000'000;
        return in;
    }
    std::vector<std::string> texts() {
        std::vector<std::string> out;
        store::RecordQuery q;
        const auto got = db_->records(q);
        if (got)
            for (const auto& r : *got) out.emplace_back(r.bytes.begin(), r.bytes.end());
        return out;
    }

    static inline int cases_ = 0;
    fs::path dir_;
    std::string url_;
    std::unique_ptr<store::Store> db_;
};

TEST_P(StoreTest, InitTwiceIsHarmlessAndANewerSchemaIsRefused) {
    ASSERT_TRUE(db_->addLine(line("North"), false)) << db_->error();
    EXPECT_TRUE(db_->migrate()) << db_->error();
    EXPECT_EQ(db_->schemaVersion(), store::KnownSchemaVersion());
    EXPECT_EQ(db_->lines()->size(), 1u) << "a second init keeps what the store holds";

    RawSql(url_, "INSERT INTO tarvex_schema (version) VALUES (" + std::to_string(store::KnownSchemaVersion() + 1) + ")");
    auto again = open();
    EXPECT_FALSE(again->migrate());
    EXPECT_NE(again->error().find("newer"), std::string::npos) << again->error();
    EXPECT_FALSE(again->lines()) << "no command works on a schema it does not know";
    EXPECT_FALSE(again->claim("p", 1, *again->now(), 1'000'000));
}

TEST_P(StoreTest, ANameIsTakenOnceUnlessReplacedAndRemovingKeepsTheRecords) {
    ASSERT_TRUE(db_->addLine(line("North"), false));
    EXPECT_FALSE(db_->addLine(line("North"), false));
    EXPECT_NE(db_->error().find("already"), std::string::npos) << db_->error();
    store::Line changed = line("North");
    changed.schedule = "daily 02:30";
    ASSERT_TRUE(db_->addLine(changed, true)) << db_->error();
    ASSERT_EQ(db_->lines()->size(), 1u);
    EXPECT_EQ(db_->lines()->at(0).schedule, "daily 02:30");

    const auto lease = db_->claim("p", 1, *db_->now(), 10'000'000);
    ASSERT_TRUE(lease && lease->size() == 1);
    ASSERT_EQ(db_->commit(lease->at(0), {record('A', 1, 7, "r1")}).outcome, store::Commit::Done);
    bool found = false;
    ASSERT_TRUE(db_->removeLine("North", &found));
    EXPECT_TRUE(found);
    EXPECT_TRUE(db_->lines()->empty());
    EXPECT_EQ(texts(), std::vector<std::string>{"r1"});
    ASSERT_TRUE(db_->removeLine("North", &found));
    EXPECT_FALSE(found);
}

TEST_P(StoreTest, ALineIsClaimedOnceUntilItsLeaseRunsOutThenTheOldHolderIsFenced) {
    ASSERT_TRUE(db_->addLine(line("North"), false));
    ASSERT_TRUE(db_->addLine(line("Paused", true), false));
    auto other = open();
    // A lease of a minute while the other side is turned away, so that a slow machine cannot
    // let it run out on the way; the renewal then shortens it to 300 ms.
    const auto first = db_->claim("one", 5, *db_->now(), 60'000'000);
    ASSERT_TRUE(first);
    ASSERT_EQ(first->size(), 1u) << "the paused line is not claimed";
    EXPECT_EQ(first->at(0).name, "North");
    EXPECT_TRUE(other->claim("two", 5, *other->now(), 300'000)->empty()) << "a held lease keeps the line";
    EXPECT_TRUE(db_->renew(first->at(0), 300'000));
    EXPECT_EQ(db_->commit(first->at(0), {record('A', 1, 7, "r1")}).outcome, store::Commit::Done);

    // The holder stops renewing (it hangs or died): the lease runs out and another takes over.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    const auto second = other->claim("two", 5, *other->now(), 10'000'000);
    ASSERT_TRUE(second && second->size() == 1);
    EXPECT_GT(second->at(0).token, first->at(0).token);

    const store::CommitResult late = db_->commit(first->at(0), {record('A', 2, 7, "r2")});
    EXPECT_EQ(late.outcome, store::Commit::Fenced);
    EXPECT_FALSE(db_->renew(first->at(0), 300'000));
    EXPECT_TRUE(db_->error().empty()) << "a lost lease is no failure of the store";
    ASSERT_TRUE(db_->release(first->at(0), {0, 5, "done", "", true}));
    EXPECT_EQ(db_->lines()->at(0).holder, "two") << "the old holder's release changes nothing";
    EXPECT_EQ(other->commit(second->at(0), {record('A', 2, 7, "r2")}).outcome, store::Commit::Done);
    EXPECT_EQ(texts(), (std::vector<std::string>{"r1", "r2"}));

    // Given back: due again by its schedule, not before.
    store::RunEnd end{*other->now(), 2, "done", "", true};
    ASSERT_TRUE(other->release(second->at(0), end));
    const store::Line after = db_->lines()->at(0);
    EXPECT_TRUE(after.holder.empty());
    EXPECT_EQ(after.lastRecords, 2);
    EXPECT_GE(after.dueAt, end.start + 15 * 60 * 1'000'000LL - 1'000'000);
    EXPECT_TRUE(db_->claim("one", 5, *db_->now(), 300'000)->empty());
    EXPECT_EQ(*db_->dueCount(*db_->now()), 0);
}

TEST_P(StoreTest, ARecordSentAgainIsKnownButAWrappedIdOrANewEpochIsNew) {
    ASSERT_TRUE(db_->addLine(line("North"), false));
    const store::Lease lease = db_->claim("p", 1, *db_->now(), 60'000'000)->at(0);
    auto c = db_->commit(lease, {record('A', 1, 7, "one"), record('A', 2, 7, "two"), record('B', 1, 7, "bee")});
    ASSERT_EQ(c.outcome, store::Commit::Done) << c.error;
    EXPECT_EQ(c.known, (std::vector<bool>{false, false, false}));

    struct Case {
        const char* what;
        store::Incoming in;
        bool known;
    } cases[] = {
        {"the same record again", record('A', 2, 7, "two"), true},
        {"another terminal's id", record('C', 2, 7, "two"), false},
        {"the same id under a new epoch", record('A', 2, 8, "two"), false},
        {"the same id with other bytes", record('A', 1, 7, "uno"), false},
        {"a terminal that numbers nothing", record('A', 0, 0, "one"), false},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(db_->holds(lease, k.in), std::optional<bool>(k.known)) << k.what;
        const auto r = db_->commit(lease, {k.in});
        ASSERT_EQ(r.outcome, store::Commit::Done) << k.what << ": " << r.error;
        EXPECT_EQ(r.known.at(0), k.known) << k.what;
    }
    // One answer that brings a record twice: the second is known. A key twice with other bytes
    // the second time: both are new, and the guard names the later.
    const auto twice = db_->commit(lease, {record('C', 5, 7, "x"), record('C', 5, 7, "x"), record('D', 5, 7, "x"),
                                           record('D', 5, 7, "y")});
    ASSERT_EQ(twice.outcome, store::Commit::Done) << twice.error;
    EXPECT_EQ(twice.known, (std::vector<bool>{false, true, false, false}));
    EXPECT_EQ(db_->holds(lease, record('D', 5, 7, "y")), std::optional<bool>(true));
    EXPECT_EQ(db_->holds(lease, record('D', 5, 7, "x")), std::optional<bool>(false));
    // Ids count again from 1 after 65535: far enough back, id 1 with the same bytes is a new record.
    std::vector<store::Incoming> many;
    for (int i = 0; i < 130; ++i) many.push_back(record('B', static_cast<std::uint16_t>(100 + i), 7, "x" + std::to_string(i)));
    ASSERT_EQ(db_->commit(lease, many).outcome, store::Commit::Done);
    const auto wrapped = db_->commit(lease, {record('B', 1, 7, "bee")});
    EXPECT_FALSE(wrapped.known.at(0));
    EXPECT_EQ(texts().size(), 3u + 4 + 3 + 130 + 1);
}

TEST_P(StoreTest, SequenceNumbersFollowTheArrivalAndAConsumerResumesAfterTheLastItSaw) {
    ASSERT_TRUE(db_->addLine(line("North"), false));
    ASSERT_TRUE(db_->addLine(line("South"), false));
    const auto leases = *db_->claim("p", 2, *db_->now(), 60'000'000);
    ASSERT_EQ(leases.size(), 2u);
    for (int i = 0; i < 6; ++i)
        ASSERT_EQ(db_->commit(leases[static_cast<std::size_t>(i % 2)], {record('A', static_cast<std::uint16_t>(i + 1), 1, "r" + std::to_string(i))}).outcome,
                  store::Commit::Done);
    store::RecordQuery q;
    q.limit = 4;
    const std::vector<store::Stored> page = db_->records(q).value_or(std::vector<store::Stored>{});
    ASSERT_EQ(page.size(), 4u);
    for (std::size_t i = 1; i < page.size(); ++i) EXPECT_GT(page[i].seq, page[i - 1].seq);
    EXPECT_EQ(std::string(page[0].bytes.begin(), page[0].bytes.end()), "r0");
    q.after = page.back().seq;
    const std::vector<store::Stored> rest = db_->records(q).value_or(std::vector<store::Stored>{});
    ASSERT_EQ(rest.size(), 2u);
    EXPECT_EQ(std::string(rest[1].bytes.begin(), rest[1].bytes.end()), "r5");
    q.after = 0;
    q.location = leases[1].name;
    EXPECT_EQ(db_->records(q)->size(), 3u);
}

// PostgreSQL numbers records after their commit, in turns on one lock. A commit never waits
// for another connection's turn, a record is not read out before it has its number, and a read
// takes its turn and numbers what a poller left unnumbered (one that died between its commit and
// the numbering, or found the turn taken).
TEST_P(StoreTest, ACommitDoesNotWaitForTheNumberingAndAReadNumbersWhatWasLeft) {
    if (GetParam() != "postgresql") GTEST_SKIP() << "SQLite numbers a record in the record's own transaction";
    ASSERT_TRUE(db_->addLine(line("North"), false));
    const store::Lease lease = db_->claim("p", 1, *db_->now(), 60'000'000)->at(0);
    ASSERT_EQ(db_->commit(lease, {record('A', 1, 1, "first")}).outcome, store::Commit::Done);

    // Another connection holds the numbering's turn (the lock numbering takes turns on).
    PGconn* other = PQconnectdb(url_.c_str());
    PQclear(PQexec(other, "BEGIN"));
    PGresult* held = PQexec(other, "SELECT pg_advisory_xact_lock(7243002)");
    ASSERT_EQ(PQresultStatus(held), PGRES_TUPLES_OK) << PQerrorMessage(other);
    PQclear(held);

    auto committed = std::async(std::launch::async, [&] { return db_->commit(lease, {record('A', 2, 1, "second")}); });
    ASSERT_EQ(committed.wait_for(std::chrono::seconds(20)), std::future_status::ready) << "the commit waited for the turn";
    ASSERT_EQ(committed.get().outcome, store::Commit::Done);

    auto reader = open();
    auto read = std::async(std::launch::async, [&] { return reader->records(store::RecordQuery{}); });
    EXPECT_EQ(read.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout)
        << "a read went past records stored and not numbered yet";
    PQclear(PQexec(other, "COMMIT"));
    PQfinish(other);
    const auto got = read.get();
    ASSERT_TRUE(got) << reader->error();
    ASSERT_EQ(got->size(), 2u);
    EXPECT_EQ(std::string(got->at(1).bytes.begin(), got->at(1).bytes.end()), "second");
    EXPECT_EQ(got->at(1).seq, got->at(0).seq + 1);
    EXPECT_TRUE(db_->holds(lease, record('A', 2, 1, "second")).value_or(false)) << "the guard knows it before its number";
}

INSTANTIATE_TEST_SUITE_P(Engines, StoreTest, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& param) { return param.param; });

// A store that version 1 of the schema made and filled, brought up to this program's version.
class StoreUpgradeTest : public StoreTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(createStore());
        ASSERT_TRUE(db_->migrateTo(1)) << db_->error();
        ASSERT_EQ(db_->schemaVersion(), 1);
    }

    // A record as version 1 stored it: its sequence number given as it was stored, and the guard
    // entry (for a record the terminal numbered) naming it by that number in a column seq.
    struct Old {
        std::int64_t seq;
        std::int64_t line;
        const char* location;
        char address;
        std::uint16_t id;  // 0: the terminal numbers nothing
        std::uint32_t epoch;
        std::string bytes;
    };
    static store::Micros receivedAt(const Old& r) { return 1'000'000 + r.seq; }

    // One answer's transaction as version 1 wrote it.
    void storeAsVersion1(const std::vector<Old>& answer) {
        const bool pg = GetParam() == "postgresql";
        std::string sql = pg ? "BEGIN;" : "BEGIN IMMEDIATE;";
        for (const Old& r : answer) {
            std::string hex;
            for (unsigned char b : r.bytes) hex += "0123456789abcdef"[b >> 4], hex += "0123456789abcdef"[b & 15];
            const std::string key = std::to_string(r.line) + ", '" + r.address + "', " + std::to_string(r.epoch) + ", " +
                                    std::to_string(r.id);
            const std::string values = std::string("'") + r.location + "', '" + r.address + "', " + std::to_string(r.epoch) +
                                       ", " + std::to_string(r.id) + ", " + (pg ? "'\\x" + hex + "'" : "X'" + hex + "'") +
                                       ", " + std::to_string(receivedAt(r));
            // PostgreSQL's version 1 numbered from record_seq; SQLite's by AUTOINCREMENT.
            sql += pg ? "INSERT INTO records (seq, line_id, location, address, epoch, record_id, bytes, received_at) VALUES (" +
                            std::to_string(r.seq) + ", " + std::to_string(r.line) + ", " + values + ");"
                      : "INSERT INTO records (line_id, location, address, epoch, record_id, bytes, received_at) VALUES (" +
                            std::to_string(r.line) + ", " + values + ");";
            if (r.id != 0)
                sql += "INSERT INTO record_guard (line_id, address, epoch, record_id, seq) VALUES (" + key + ", " +
                       (pg ? std::to_string(r.seq) : std::string("last_insert_rowid()")) +
                       ") ON CONFLICT (line_id, address, epoch, record_id) DO UPDATE SET seq = excluded.seq;";
        }
        if (pg) sql += "UPDATE record_seq SET value = " + std::to_string(answer.back().seq) + ";";
        RawSql(url_, sql + "COMMIT;");
    }
};

TEST_P(StoreUpgradeTest, AVersion1StoreKeepsItsRecordsNumbersAndGuardsAndNumbersOnWithoutAGapOrARepeat) {
    const bool pg = GetParam() == "postgresql";
    RawSql(url_, std::string("INSERT INTO lines (name, location, schedule, due_at) VALUES ('North', ") +
                     (pg ? "'\\x0102'" : "X'0102'") + ", 'every 15m', 0), ('South', " + (pg ? "'\\x03'" : "X'03'") +
                     ", 'every 15m', 0);");
    const std::vector<std::vector<Old>> answers = {
        {{1, 1, "North", 'A', 1, 7, std::string("a1\0\xff", 4)}, {2, 1, "North", 'B', 1, 7, "b1"},
         {3, 1, "North", 'A', 2, 7, "a2"}},
        {{4, 2, "South", 'A', 1, 7, "s1"}, {5, 2, "South", 'A', 0, 0, "loose"}},
        // Terminal A's id 1 again with other bytes: a new record, and its guard entry moved to it.
        {{6, 1, "North", 'A', 1, 7, "a1 wrapped"}},
    };
    std::vector<Old> old;
    for (const auto& answer : answers) {
        ASSERT_NO_FATAL_FAILURE(storeAsVersion1(answer));
        old.insert(old.end(), answer.begin(), answer.end());
    }
    EXPECT_FALSE(db_->records({})) << "version 1 is not read before the upgrade";
    EXPECT_NE(db_->error().find("store init"), std::string::npos) << db_->error();

    auto db = open();
    ASSERT_TRUE(db->migrate()) << db->error();
    ASSERT_EQ(db->schemaVersion(), store::KnownSchemaVersion());

    const auto all = db->records({});
    ASSERT_TRUE(all) << db->error();
    ASSERT_EQ(all->size(), old.size());
    for (std::size_t i = 0; i < old.size(); ++i) {
        const store::Stored& got = all->at(i);
        SCOPED_TRACE("record " + std::to_string(old[i].seq));
        EXPECT_EQ(got.seq, old[i].seq);
        EXPECT_EQ(got.location, old[i].location);
        EXPECT_EQ(got.address, old[i].address);
        EXPECT_EQ(got.id, old[i].id);
        EXPECT_EQ(got.epoch, old[i].epoch);
        EXPECT_EQ(std::string(got.bytes.begin(), got.bytes.end()), old[i].bytes);
        EXPECT_EQ(got.at, receivedAt(old[i]));
    }
    store::RecordQuery resume;
    resume.after = 3;  // a consumer that had read up to 3 under version 1
    const auto rest = db->records(resume);
    ASSERT_TRUE(rest && rest->size() == 3u);
    EXPECT_EQ(rest->front().seq, 4);

    const auto leases = db->claim("p", 2, *db->now(), 60'000'000);
    ASSERT_TRUE(leases && leases->size() == 2u) << db->error();
    const store::Lease& north = leases->at(0).name == "North" ? leases->at(0) : leases->at(1);
    const store::Lease& south = leases->at(0).name == "North" ? leases->at(1) : leases->at(0);
    // What version 1 guarded is known again; the guard still tells lines and overwritten entries apart.
    struct Case {
        const char* what;
        const store::Lease& lease;
        store::Incoming in;
        bool known;
    } cases[] = {
        {"a record version 1 stored", north, record('A', 2, 7, "a2"), true},
        {"its first record, bytes and all", south, record('A', 1, 7, "s1"), true},
        {"the key's latest record", north, record('A', 1, 7, "a1 wrapped"), true},
        {"the record its entry was moved from", north, record('A', 1, 7, std::string("a1\0\xff", 4)), false},
        {"the same key on another line", south, record('A', 2, 7, "a2"), false},
    };
    for (const Case& k : cases) EXPECT_EQ(db->holds(k.lease, k.in), std::optional<bool>(k.known)) << k.what << ": " << db->error();

    auto c = db->commit(north, {record('B', 1, 7, "b1"), record('A', 3, 7, "a3"), record('A', 2, 7, "a2")});
    ASSERT_EQ(c.outcome, store::Commit::Done) << c.error;
    EXPECT_EQ(c.known, (std::vector<bool>{true, false, true}));
    c = db->commit(south, {record('A', 0, 0, "loose too"), record('A', 1, 7, "s1")});
    ASSERT_EQ(c.outcome, store::Commit::Done) << c.error;
    EXPECT_EQ(c.known, (std::vector<bool>{false, true}));
    resume.after = 6;
    auto added = db->records(resume);
    ASSERT_TRUE(added) << db->error();
    ASSERT_EQ(added->size(), 2u) << "a record version 1 held was stored again";
    EXPECT_EQ(added->at(0).seq, 7) << "numbers go on from version 1's without a gap";
    EXPECT_EQ(std::string(added->at(0).bytes.begin(), added->at(0).bytes.end()), "a3");
    EXPECT_EQ(added->at(1).seq, 8);

    // A second init changes nothing, and the store carries on.
    auto again = open();
    ASSERT_TRUE(again->migrate()) << again->error();
    EXPECT_EQ(again->schemaVersion(), store::KnownSchemaVersion());
    ASSERT_EQ(again->commit(north, {record('A', 4, 7, "a4"), record('A', 3, 7, "a3")}).outcome, store::Commit::Done);
    const auto after = again->records({});
    ASSERT_TRUE(after) << again->error();
    ASSERT_EQ(after->size(), 9u);
    for (std::size_t i = 0; i < after->size(); ++i) EXPECT_EQ(after->at(i).seq, static_cast<std::int64_t>(i) + 1);
    EXPECT_EQ(std::string(after->back().bytes.begin(), after->back().bytes.end()), "a4");
    EXPECT_EQ(std::string(after->at(5).bytes.begin(), after->at(5).bytes.end()), "a1 wrapped");
}

INSTANTIATE_TEST_SUITE_P(Engines, StoreUpgradeTest, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& param) { return param.param; });

TEST(Schedule, IntervalsAndTimesOfDayAreReadAndSpelledOneWay) {
    EXPECT_EQ(store::EverySchedule("15m"), "every 15m");
    EXPECT_EQ(store::EverySchedule("90m"), "every 1h30m");
    EXPECT_EQ(store::EverySchedule("3600s"), "every 1h");
    for (const char* bad : {"", "0m", "15", "m", "15x", "-5m", "99999999h"}) EXPECT_FALSE(store::EverySchedule(bad)) << bad;
    EXPECT_EQ(store::DailySchedule("02:30"), "daily 02:30");
    for (const char* bad : {"2:30", "24:00", "12:60", "0230"}) EXPECT_FALSE(store::DailySchedule(bad)) << bad;

    const store::Micros t = *store::ParseTime("2026-12-20T10:00:00Z");
    EXPECT_EQ(store::NextDue("every 15m", t), t + 15 * 60 * 1'000'000LL);
    // The next time of day is always ahead and at most a day away.
    const store::Micros daily = store::NextDue("daily 02:30", t);
    EXPECT_GT(daily, t);
    EXPECT_LE(daily, t + 86400LL * 1'000'000 + 3600LL * 1'000'000);
    EXPECT_EQ(store::TimeText(t), "2026-12-20T10:00:00Z");
    EXPECT_EQ(store::ParseTime("2026-12-20"), *store::ParseTime("2026-12-20 00:00"));
    EXPECT_FALSE(store::ParseTime("2026-13-01"));
}

TEST(StoreUrl, APasswordNeverShowsInWhatIsSaid) {
    EXPECT_EQ(store::Redacted("postgresql://ops:s3cret@db.example:5432/fleet"), "postgresql://ops:***@db.example:5432/fleet");
    EXPECT_EQ(store::Redacted("postgresql:///fleet?user=ops&password=s3cret&sslmode=require"),
              "postgresql:///fleet?user=ops&password=***&sslmode=require");
    EXPECT_EQ(store::Redacted("postgresql://ops@db/fleet"), "postgresql://ops@db/fleet");
    std::string error;
    EXPECT_FALSE(store::Open("postgresql://ops:s3cret@127.0.0.1:1/fleet?connect_timeout=2", &error));
    EXPECT_EQ(error.find("s3cret"), std::string::npos) << error;
    EXPECT_FALSE(store::Open("mysql://x", &error));
}

}  // namespace
