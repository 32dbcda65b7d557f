// The store in one SQLite file, for one machine: WAL mode with FULL sync, so a commit is on disk
// before it returns; each connection waits its turn for the one writer.
#include "engines.h"
#include "store/schedule.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <mutex>

namespace store {

namespace {

// The schema's steps: step i brings version i to i + 1.
const char* const kMigrations[] = {
    R"(CREATE TABLE lines (
         id INTEGER PRIMARY KEY,
         name TEXT NOT NULL UNIQUE,
         location BLOB NOT NULL,
         schedule TEXT NOT NULL,
         due_at INTEGER NOT NULL,
         paused INTEGER NOT NULL DEFAULT 0,
         lease_holder TEXT NOT NULL DEFAULT '',
         lease_until INTEGER NOT NULL DEFAULT 0,
         lease_token INTEGER NOT NULL DEFAULT 0,
         last_start INTEGER NOT NULL DEFAULT 0,
         last_end INTEGER NOT NULL DEFAULT 0,
         last_records INTEGER NOT NULL DEFAULT 0,
         last_result TEXT NOT NULL DEFAULT '',
         last_failure TEXT NOT NULL DEFAULT '',
         last_failure_at INTEGER NOT NULL DEFAULT 0);
       CREATE TABLE records (
         seq INTEGER PRIMARY KEY AUTOINCREMENT,
         line_id INTEGER NOT NULL,
         location TEXT NOT NULL,
         address TEXT NOT NULL,
         epoch INTEGER NOT NULL,
         record_id INTEGER NOT NULL,
         bytes BLOB NOT NULL,
         received_at INTEGER NOT NULL);
       CREATE INDEX records_terminal ON records (line_id, address, seq);
       CREATE INDEX records_location ON records (location, seq);
       CREATE INDEX records_time ON records (received_at);
       CREATE TABLE record_guard (
         line_id INTEGER NOT NULL,
         address TEXT NOT NULL,
         epoch INTEGER NOT NULL,
         record_id INTEGER NOT NULL,
         seq INTEGER NOT NULL,
         PRIMARY KEY (line_id, address, epoch, record_id));)",
    // The guard names the record it stands for by the record's own number (rid). On PostgreSQL that
    // number is given as the record is stored and its sequence number later; here the one writer
    // gives the sequence number in the record's own transaction, so a record's rid is its seq.
    "ALTER TABLE record_guard RENAME COLUMN seq TO rid",
};

// The writers of one process (a poller's workers and its lease keeper) queue here for the one
// writer's turn rather than in SQLite's busy handler, which sleeps and retries: under a steady
// stream of commits a lease renewal could wait out the lease itself that way.
std::mutex& ProcessWriters() {
    // One mutex for the whole process, shared by all stores opened in it, whatever their path. It
    // is not recursive, so a thread that holds it must not ask for it again.
    static std::mutex m;
    return m;
}

Micros SystemNow() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Owns one prepared statement from prepare to finalize. If the SQL cannot be prepared, s_ stays
// null, the binds do nothing and step() returns SQLITE_ERROR, so callers need to check only
// step(). Parameters count from 1, columns from 0, and columns may be read only while step() has
// just returned SQLITE_ROW.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &s_, nullptr); }
    ~Statement() { sqlite3_finalize(s_); }
    // A copy would finalize the same handle a second time.
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    bool ok() const { return s_ != nullptr; }
    Statement& bind(int i, std::int64_t v) { sqlite3_bind_int64(s_, i, v); return *this; }
    Statement& bind(int i, const std::string& v) {
        // SQLITE_TRANSIENT makes SQLite take its own copy, so a temporary may be bound, as holds()
        // does with the address. The length is passed, so the text needs no closing NUL.
        sqlite3_bind_text(s_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& bind(int i, const std::vector<std::uint8_t>& v) {
        sqlite3_bind_blob(s_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    // SQLITE_ROW, SQLITE_DONE or an error.
    int step() { return s_ ? sqlite3_step(s_) : SQLITE_ERROR; }
    // A statement that has been stepped must be reset before it takes new values. sqlite3_reset
    // keeps the old bindings, so they are cleared separately and a forgotten parameter becomes
    // NULL rather than the previous row's value.
    void reset() { sqlite3_reset(s_); sqlite3_clear_bindings(s_); }
    std::int64_t integer(int c) const { return sqlite3_column_int64(s_, c); }
    // Copies the column, because SQLite's pointer lasts only until the next step or reset. NULL
    // reads as an empty string. The byte count is asked for after the text, since fetching the
    // text may convert the value.
    std::string text(int c) const {
        const auto* p = sqlite3_column_text(s_, c);
        return p ? std::string(reinterpret_cast<const char*>(p), static_cast<std::size_t>(sqlite3_column_bytes(s_, c)))
                 : std::string();
    }
    // SQLite returns a null pointer for a blob of length zero as well as for NULL, so both come
    // out as an empty vector.
    std::vector<std::uint8_t> blob(int c) const {
        const auto* p = static_cast<const std::uint8_t*>(sqlite3_column_blob(s_, c));
        return p ? std::vector<std::uint8_t>(p, p + sqlite3_column_bytes(s_, c)) : std::vector<std::uint8_t>();
    }

private:
    sqlite3_stmt* s_ = nullptr;
};

// The record a guard entry names, and how many records of its terminal came after it (up to
// the window): parameters window, line, address, epoch, id.
constexpr const char* kGuardSql =
    "SELECT g.rid, r.bytes, (SELECT count(*) FROM (SELECT 1 FROM records n WHERE n.line_id = g.line_id AND "
    "n.address = g.address AND n.seq > g.rid LIMIT ?)) FROM record_guard g JOIN records r ON r.seq = g.rid "
    "WHERE g.line_id = ? AND g.address = ? AND g.epoch = ? AND g.record_id = ?";

// The order is a contract with LineOf, which reads by position: id is column 0 and last_failure_at
// is column 14. A column added or moved here has to be added or moved there too.
constexpr const char* kLineColumns =
    "id, name, location, schedule, due_at, paused, lease_holder, lease_until, lease_token, last_start, last_end, "
    "last_records, last_result, last_failure, last_failure_at";

// Expects a statement that selected kLineColumns and is standing on a row.
Line LineOf(const Statement& s) {
    Line l;
    l.id = s.integer(0);
    l.name = s.text(1);
    l.location = s.blob(2);
    l.schedule = s.text(3);
    l.dueAt = s.integer(4);
    l.paused = s.integer(5) != 0;
    l.holder = s.text(6);
    l.leaseUntil = s.integer(7);
    l.token = s.integer(8);
    l.lastStart = s.integer(9);
    l.lastEnd = s.integer(10);
    l.lastRecords = s.integer(11);
    l.lastResult = s.text(12);
    l.lastFailure = s.text(13);
    l.lastFailureAt = s.integer(14);
    return l;
}

// Keeps lines, their leases and their records through one connection. Multi-statement writes run
// between begin() and commitTx() or rollback(), which also hold and free the process-wide writer's
// turn. A lease is known by its token: claim() raises it, and renew(), release() and commit() act
// only while the line still carries the same number. For example, if a line claimed with token 4
// is claimed again with 5, a commit() under 4 is fenced.
class SqliteStore final : public Store {
public:
    // Takes over the open connection; the destructor closes it.
    explicit SqliteStore(sqlite3* db, std::string path) : db_(db), path_(std::move(path)) {}
    ~SqliteStore() override { sqlite3_close_v2(db_); }

    std::string engine() const override { return "sqlite:" + path_; }
    const std::string& error() const override { return error_; }

    bool exec(const char* sql) {
        char* message = nullptr;
        if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
        error_ = message ? message : sqlite3_errmsg(db_);
        // The message is allocated by SQLite and must go back through sqlite3_free, which accepts
        // null.
        sqlite3_free(message);
        return false;
    }
    // Copies the connection's message at once, because the next SQLite call, a ROLLBACK included,
    // replaces it. That is why callers write failed() before rollback().
    bool failed() {
        error_ = sqlite3_errmsg(db_);
        return false;
    }
    // A write transaction: the one writer's turn is taken at BEGIN, so that a read-then-write
    // (a claim, the fencing check) cannot be overtaken by another connection's write.
    bool begin() {
        // The mutex is taken before BEGIN, so threads of this process wait here and only other
        // processes are met in SQLite's busy handler. Neither begin() nor renew() may be called
        // inside an open transaction: both would lock the same mutex again.
        writing_ = std::unique_lock<std::mutex>(ProcessWriters());
        if (exec("BEGIN IMMEDIATE")) return true;
        writing_ = {};
        return false;
    }
    bool commitTx() {
        const bool ok = exec("COMMIT");
        // A failed COMMIT can leave the transaction open, which would make the next BEGIN fail.
        // The ROLLBACK goes past exec() so that error_ keeps the reason the COMMIT failed.
        if (!ok) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        // The turn is given up only after the transaction has ended, on success and on failure
        // alike.
        writing_ = {};
        return ok;
    }
    // Leaves error_ as it is, so a message stored beforehand reaches the caller.
    void rollback() {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        writing_ = {};
    }

    // Returns 0 when the version table does not exist and -1 with error_ set when it cannot be
    // read. Each migration step adds a row, so the highest version is the current one.
    int schemaVersion() override {
        Statement has(db_, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'tarvex_schema'");
        if (has.step() != SQLITE_ROW) return failed(), -1;
        if (has.integer(0) == 0) return 0;
        Statement v(db_, "SELECT max(version) FROM tarvex_schema");
        if (v.step() != SQLITE_ROW) return failed(), -1;
        return static_cast<int>(v.integer(0));
    }

    bool migrateTo(int version) override {
        if (!begin()) return false;
        // Read inside the write transaction, so two programs that migrate at once cannot both
        // start from the same version: the second sees what the first committed.
        const int have = schemaVersion();
        if (have < 0) return rollback(), false;
        if (have > KnownSchemaVersion()) {
            rollback();
            error_ = "the store holds schema version " + std::to_string(have) + ", newer than this program's " +
                     std::to_string(KnownSchemaVersion()) + ": use a newer tarvex";
            return false;
        }
        if (have == 0 && !exec("CREATE TABLE tarvex_schema (version INTEGER NOT NULL)")) return rollback(), false;
        // Step v leads to v + 1: from version 1 to 2, only kMigrations[1] runs and 2 is recorded.
        // All steps share one transaction, so a failure leaves the file at its old version. If the
        // store is already at the wanted version, no step runs.
        for (int v = have; v < std::min(version, KnownSchemaVersion()); ++v) {
            if (!exec(kMigrations[v])) return rollback(), false;
            Statement up(db_, "INSERT INTO tarvex_schema (version) VALUES (?)");
            if (up.bind(1, v + 1).step() != SQLITE_DONE) return failed(), rollback(), false;
        }
        return commitTx();
    }

    // Every other call needs the schema this program knows.
    bool ready() {
        const int v = schemaVersion();
        if (v == KnownSchemaVersion()) return true;
        // For a negative version, schemaVersion() has already set error_, and that message is
        // kept.
        if (v >= 0)
            error_ = v == 0 ? "the store has no schema yet: run tarvex store init"
                            : "the store's schema is version " + std::to_string(v) + ", this program knows " +
                                  std::to_string(KnownSchemaVersion()) + (v < KnownSchemaVersion() ? ": run tarvex store init" : "");
        return false;
    }

    std::optional<Micros> now() override { return SystemNow(); }

    bool addLine(const Line& line, bool replace) override {
        if (!ready()) return false;
        // Replacing updates only the four columns named, so the line keeps its id, its lease and
        // the results of its last run.
        const char* sql = replace
            ? "INSERT INTO lines (name, location, schedule, due_at, paused) VALUES (?, ?, ?, ?, ?) "
              "ON CONFLICT (name) DO UPDATE SET location = excluded.location, schedule = excluded.schedule, "
              "due_at = excluded.due_at, paused = excluded.paused"
            : "INSERT INTO lines (name, location, schedule, due_at, paused) VALUES (?, ?, ?, ?, ?)";
        Statement s(db_, sql);
        s.bind(1, line.name).bind(2, line.location).bind(3, line.schedule).bind(4, line.dueAt).bind(5, line.paused ? 1 : 0);
        if (s.step() != SQLITE_DONE) {
            // The extended code tells a name already taken from other constraint failures, such as
            // a NULL in a NOT NULL column.
            if (sqlite3_extended_errcode(db_) == SQLITE_CONSTRAINT_UNIQUE) {
                error_ = "a line named '" + line.name + "' is in the store already";
                return false;
            }
            return failed();
        }
        return true;
    }

    bool removeLine(const std::string& name, bool* found) override {
        if (!ready() || !begin()) return false;
        // Guard entries go first, because they are found through the line's row, which the second
        // DELETE removes. They must not outlive the line: lines.id is not AUTOINCREMENT, so a
        // later line may get the same id. The stored records stay.
        Statement guard(db_, "DELETE FROM record_guard WHERE line_id IN (SELECT id FROM lines WHERE name = ?)");
        Statement s(db_, "DELETE FROM lines WHERE name = ?");
        if (guard.bind(1, name).step() != SQLITE_DONE || s.bind(1, name).step() != SQLITE_DONE)
            return failed(), rollback(), false;
        *found = sqlite3_changes(db_) > 0;
        // *found reflects the DELETE on lines, the last statement run, and counts only if this
        // commit succeeds.
        return commitTx();
    }

    std::optional<std::vector<Line>> lines() override {
        if (!ready()) return std::nullopt;
        Statement s(db_, (std::string("SELECT ") + kLineColumns + " FROM lines ORDER BY name").c_str());
        std::vector<Line> out;
        int rc;
        while ((rc = s.step()) == SQLITE_ROW) out.push_back(LineOf(s));
        // The loop also ends on an error, so a list cut short is dropped rather than returned as
        // complete.
        if (rc != SQLITE_DONE) return failed(), std::nullopt;
        return out;
    }

    bool setPaused(const std::string& name, bool paused, bool* found) override {
        if (!ready()) return false;
        // An unknown name is not an error: the call returns true with *found false. A line already
        // in the wanted state still counts as found, since SQLite counts matched rows.
        Statement s(db_, "UPDATE lines SET paused = ? WHERE name = ?");
        if (s.bind(1, paused ? 1 : 0).bind(2, name).step() != SQLITE_DONE) return failed();
        *found = sqlite3_changes(db_) > 0;
        return true;
    }

    std::optional<std::vector<Lease>> claim(const std::string& holder, int count, Micros dueBy,
                                            Micros leaseMicros) override {
        if (!ready() || !begin()) return std::nullopt;
        // Taken after begin(), which may have waited a long time for its turn, so that the leases
        // run their full length from now.
        const Micros t = SystemNow();
        Statement pick(db_,
                       "SELECT id, name, location, lease_token FROM lines WHERE paused = 0 AND due_at <= ? AND "
                       "lease_until < ? ORDER BY due_at, id LIMIT ?");
        // A dueBy in the future is cut back to now, so no line is claimed early: with now at 1000,
        // a dueBy of 5000 becomes 1000 and one of 800 stays 800. The lease test is strict, so a
        // lease that ends exactly now is still held.
        pick.bind(1, std::min(dueBy, t)).bind(2, t).bind(3, count);
        std::vector<Lease> out;
        int rc;
        while ((rc = pick.step()) == SQLITE_ROW)
            out.push_back({pick.integer(0), pick.text(1), pick.blob(2), pick.integer(3) + 1, holder});
        // The rows are read to the end before the UPDATEs below change the columns that the query
        // selects by.
        if (rc != SQLITE_DONE) return failed(), rollback(), std::nullopt;
        Statement take(db_,
                       "UPDATE lines SET lease_holder = ?, lease_until = ?, lease_token = ?, last_start = ? WHERE id = ?");
        for (const Lease& l : out) {
            take.reset();
            take.bind(1, holder).bind(2, t + leaseMicros).bind(3, l.token).bind(4, t).bind(5, l.lineId);
            if (take.step() != SQLITE_DONE) return failed(), rollback(), std::nullopt;
        }
        // Leases are handed out only once they are on disk; if the commit fails, the caller gets
        // none.
        if (!commitTx()) return std::nullopt;
        return out;
    }

    std::optional<int> dueCount(Micros dueBy) override {
        if (!ready()) return std::nullopt;
        // Counts lines under a running lease too, and takes dueBy as given, unlike claim().
        Statement s(db_, "SELECT count(*) FROM lines WHERE paused = 0 AND due_at <= ?");
        if (s.bind(1, dueBy).step() != SQLITE_ROW) return failed(), std::nullopt;
        return static_cast<int>(s.integer(0));
    }

    // A false result has two meanings: with error_ empty the lease was lost, with text in it the
    // update failed. Only the token is compared, so a lease that has run out can still be extended
    // as long as nobody has claimed the line since.
    bool renew(const Lease& lease, Micros leaseMicros) override {
        std::lock_guard<std::mutex> turn(ProcessWriters());
        Statement s(db_, "UPDATE lines SET lease_until = ? WHERE id = ? AND lease_token = ?");
        if (s.bind(1, SystemNow() + leaseMicros).bind(2, lease.lineId).bind(3, lease.token).step() != SQLITE_DONE)
            return failed();
        error_.clear();
        return sqlite3_changes(db_) > 0;
    }

    bool release(const Lease& lease, const RunEnd& end) override {
        if (!begin()) return false;
        const Micros t = SystemNow();
        Statement sched(db_, "SELECT schedule, due_at FROM lines WHERE id = ? AND lease_token = ?");
        const int rc = sched.bind(1, lease.lineId).bind(2, lease.token).step();
        if (rc == SQLITE_DONE) return rollback(), true;  // no longer ours: whoever holds it reports
        if (rc != SQLITE_ROW) return failed(), rollback(), false;
        // A retry delay comes first, then the schedule, and otherwise the old due time stays. With
        // "every 1h" and a run released at 10:20, the line is due at 11:20, but a retryAfter of
        // 60000000 makes it 10:21.
        const Micros due = end.retryAfter > 0 ? t + end.retryAfter
                           : end.reschedule     ? NextDue(sched.text(0), t)
                                                : sched.integer(1);
        // The token was checked in this same transaction, so the id alone is enough here.
        // lease_token is left alone so that the next claim still gets a higher number.
        Statement s(db_,
                    "UPDATE lines SET lease_holder = '', lease_until = 0, due_at = ?, last_start = ?, last_end = ?, "
                    "last_records = ?, last_result = ?, "
                    "last_failure = CASE WHEN ? = '' THEN last_failure ELSE ? END, "
                    "last_failure_at = CASE WHEN ? = '' THEN last_failure_at ELSE ? END WHERE id = ?");
        s.bind(1, due).bind(2, end.start).bind(3, t).bind(4, end.records).bind(5, end.result);
        // The placeholders are positional, so the failure text is bound three times. When it is
        // empty, both CASE expressions keep the earlier failure and its time.
        s.bind(6, end.failure).bind(7, end.failure).bind(8, end.failure).bind(9, t).bind(10, lease.lineId);
        if (s.step() != SQLITE_DONE) return failed(), rollback(), false;
        return commitTx();
    }

    // Stores a batch whole or not at all. On success, known has one entry for each record in the
    // order given: true if the store held it already, false if it was stored now.
    CommitResult commit(const Lease& lease, const std::vector<Incoming>& records) override {
        CommitResult r;
        if (!begin()) return r.error = error_, r;
        const auto fail = [&] {
            // The message is copied before the rollback replaces it, and known is cleared because
            // none of the batch was kept.
            r.error = sqlite3_errmsg(db_);
            rollback();
            r.known.clear();
            return r;
        };
        Statement token(db_, "SELECT lease_token FROM lines WHERE id = ?");
        const int rc = token.bind(1, lease.lineId).step();
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) return fail();
        // A line that has been removed counts as a lost lease too.
        if (rc == SQLITE_DONE || token.integer(0) != lease.token) {
            rollback();
            r.outcome = Commit::Fenced;
            r.error = "the lease of " + lease.name + " was taken over";
            return r;
        }
        Statement guard(db_, kGuardSql);
        Statement insert(db_,
                         "INSERT INTO records (line_id, location, address, epoch, record_id, bytes, received_at) "
                         "VALUES (?, ?, ?, ?, ?, ?, ?)");
        Statement note(db_,
                       "INSERT INTO record_guard (line_id, address, epoch, record_id, rid) VALUES (?, ?, ?, ?, ?) "
                       "ON CONFLICT (line_id, address, epoch, record_id) DO UPDATE SET rid = excluded.rid");
        for (const Incoming& in : records) {
            const std::string address(1, in.address);
            if (in.hasId) {
                guard.reset();
                guard.bind(1, kGuardWindow).bind(2, lease.lineId).bind(3, address).bind(4, in.epoch).bind(5, in.id);
                const int g = guard.step();
                // A record is known only if its id, its bytes and its distance all agree. The same
                // id with other bytes, or with kGuardWindow or more later records from that
                // address, is stored as new. If the window were 100, 99 later records would still
                // make it a repeat and 100 would not; the query stops counting there.
                if (g == SQLITE_ROW && guard.blob(1) == in.bytes && guard.integer(2) < kGuardWindow) {
                    r.known.push_back(true);
                    continue;
                }
                if (g != SQLITE_ROW && g != SQLITE_DONE) return fail();
            }
            insert.reset();
            // The location column receives the lease's name, so records() filters by that name and
            // the text remains after the line is removed.
            insert.bind(1, lease.lineId).bind(2, lease.name).bind(3, address).bind(4, in.epoch).bind(5, in.id);
            insert.bind(6, in.bytes).bind(7, in.at);
            if (insert.step() != SQLITE_DONE) return fail();
            if (in.hasId) {
                // Points the guard at the new record, replacing an older entry for the same id. As
                // this happens in the open transaction, a second copy within the same batch is
                // recognised as well.
                note.reset();
                note.bind(1, lease.lineId).bind(2, address).bind(3, in.epoch).bind(4, in.id);
                // Must be read straight after the record's INSERT: the guard's own INSERT changes
                // the last rowid.
                note.bind(5, sqlite3_last_insert_rowid(db_));
                if (note.step() != SQLITE_DONE) return fail();
            }
            r.known.push_back(false);
        }
        if (!commitTx()) {
            r.error = error_;
            r.known.clear();
            return r;
        }
        r.outcome = Commit::Done;
        return r;
    }

    // Applies the same test as commit() without writing or checking the token. A record without an
    // id cannot be recognised and gives false; an empty result means the query failed, not that
    // the record is absent.
    std::optional<bool> holds(const Lease& lease, const Incoming& in) override {
        if (!in.hasId) return false;
        Statement guard(db_, kGuardSql);
        const int g = guard.bind(1, kGuardWindow).bind(2, lease.lineId).bind(3, std::string(1, in.address))
                          .bind(4, in.epoch).bind(5, in.id).step();
        if (g != SQLITE_ROW && g != SQLITE_DONE) return failed(), std::nullopt;
        // The columns are read only after the check for a row, since they have no defined value
        // otherwise.
        return g == SQLITE_ROW && guard.blob(1) == in.bytes && guard.integer(2) < kGuardWindow;
    }

    std::optional<std::vector<Stored>> records(const RecordQuery& q) override {
        if (!ready()) return std::nullopt;
        Statement s(db_,
                    "SELECT seq, location, address, epoch, record_id, bytes, received_at FROM records WHERE seq > ? "
                    "AND (? = 0 OR location = ?) AND received_at >= ? ORDER BY seq LIMIT ?");
        // With no location given, the flag 0 switches that filter off and the empty text only
        // fills its place. The after bound is exclusive and since is inclusive: after 40 with
        // limit 10 gives at most ten records, numbered 41 or higher, so passing the last seq
        // fetches the next page.
        s.bind(1, q.after).bind(2, q.location ? 1 : 0).bind(3, q.location.value_or("")).bind(4, q.since).bind(5, q.limit);
        std::vector<Stored> out;
        int rc;
        while ((rc = s.step()) == SQLITE_ROW) {
            Stored r;
            r.seq = s.integer(0);
            r.location = s.text(1);
            const std::string a = s.text(2);
            // An empty address would have no first character to take, so '?' stands in for it.
            r.address = a.empty() ? '?' : a[0];
            r.epoch = static_cast<std::uint32_t>(s.integer(3));
            r.id = static_cast<std::uint16_t>(s.integer(4));
            r.bytes = s.blob(5);
            r.at = s.integer(6);
            out.push_back(std::move(r));
        }
        if (rc != SQLITE_DONE) return failed(), std::nullopt;
        return out;
    }

private:
    sqlite3* db_;
    std::string path_;
    // Set by failures and cleared only by renew(), so it has meaning only right after a call that
    // failed. commit() reports through its result instead.
    std::string error_;
    std::unique_lock<std::mutex> writing_;  // held from BEGIN to COMMIT or ROLLBACK
};

}  // namespace

// On failure returns null with *error filled in, so error must not be null. The schema is not
// looked at here: a new file opens, and ready() refuses it until migrateTo() has run.
std::unique_ptr<Store> OpenSqlite(const std::string& path, std::string* error) {
    std::error_code ec;
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    // A failure to create the directories is not reported here; opening the file then fails and
    // gives the message.
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr) !=
        SQLITE_OK) {
        *error = path + ": " + (db ? sqlite3_errmsg(db) : "cannot open");
        // SQLite usually hands back a handle even when opening fails, and it has to be closed.
        // Closing null does nothing.
        sqlite3_close_v2(db);
        return nullptr;
    }
    // Writers wait for each other (the pollers of one machine share the file) instead of failing.
    sqlite3_busy_timeout(db, 30000);
    // From here the store owns the connection, so the early return below closes it.
    auto s = std::make_unique<SqliteStore>(db, path);
    // WAL with FULL sync: each commit reaches the disk before it returns, and readers (tarvex
    // records) do not hold up the pollers.
    if (!s->exec("PRAGMA journal_mode = WAL") || !s->exec("PRAGMA synchronous = FULL")) {
        *error = path + ": " + s->error();
        return nullptr;
    }
    return s;
}

}  // namespace store
