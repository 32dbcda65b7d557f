// The store on a PostgreSQL server, for many machines: leases are claimed with FOR UPDATE SKIP
// LOCKED, so pollers never wait for each other's lines; times are the server's clock; every
// commit is synchronous (on the server's disk before it returns).
//
// A record is stored with a number of its own (rid, from a sequence: no lock) and gets its
// sequence number from whoever has the numbering's turn: one lock, held to the commit, so that the
// numbers become visible in their order. An answer's transaction takes the turn only when it is
// free, and then numbers every record committed and not numbered yet, its own with them; a commit
// never waits for the turn, so many pollers' commits go to the disk at once. A read of the
// records waits for the turn and numbers what is left first. Only numbered records are read out.
#include "core/hex_text.h"
#include "engines.h"
#include "store/schedule.h"

#include <libpq-fe.h>

#include <algorithm>
#include <memory>

namespace store {

namespace {

const char* const kMigrations[] = {
    R"(CREATE TABLE lines (
         id BIGSERIAL PRIMARY KEY,
         name TEXT NOT NULL UNIQUE,
         location BYTEA NOT NULL,
         schedule TEXT NOT NULL,
         due_at BIGINT NOT NULL,
         paused BOOLEAN NOT NULL DEFAULT false,
         lease_holder TEXT NOT NULL DEFAULT '',
         lease_until BIGINT NOT NULL DEFAULT 0,
         lease_token BIGINT NOT NULL DEFAULT 0,
         last_start BIGINT NOT NULL DEFAULT 0,
         last_end BIGINT NOT NULL DEFAULT 0,
         last_records BIGINT NOT NULL DEFAULT 0,
         last_result TEXT NOT NULL DEFAULT '',
         last_failure TEXT NOT NULL DEFAULT '',
         last_failure_at BIGINT NOT NULL DEFAULT 0);
       CREATE TABLE records (
         seq BIGINT PRIMARY KEY,
         line_id BIGINT NOT NULL,
         location TEXT NOT NULL,
         address TEXT NOT NULL,
         epoch BIGINT NOT NULL,
         record_id INTEGER NOT NULL,
         bytes BYTEA NOT NULL,
         received_at BIGINT NOT NULL);
       CREATE INDEX records_terminal ON records (line_id, address, seq);
       CREATE INDEX records_location ON records (location, seq);
       CREATE INDEX records_time ON records (received_at);
       CREATE TABLE record_guard (
         line_id BIGINT NOT NULL,
         address TEXT NOT NULL,
         epoch BIGINT NOT NULL,
         record_id INTEGER NOT NULL,
         seq BIGINT NOT NULL,
         PRIMARY KEY (line_id, address, epoch, record_id));
       CREATE TABLE record_seq (value BIGINT NOT NULL);
       INSERT INTO record_seq VALUES (0);)",
    // Records stored first and numbered after (see above); the guard names a record by its rid.
    R"(ALTER TABLE records ADD COLUMN rid BIGINT;
       UPDATE records SET rid = seq;
       ALTER TABLE records DROP CONSTRAINT records_pkey;
       ALTER TABLE records ALTER COLUMN rid SET NOT NULL, ALTER COLUMN seq DROP NOT NULL;
       ALTER TABLE records ADD PRIMARY KEY (rid);
       CREATE UNIQUE INDEX records_seq ON records (seq);
       CREATE INDEX records_unnumbered ON records (rid) WHERE seq IS NULL;
       DROP INDEX records_terminal;
       CREATE INDEX records_terminal ON records (line_id, address, rid);
       ALTER TABLE record_guard RENAME COLUMN seq TO rid;
       CREATE SEQUENCE record_rid;
       SELECT setval('record_rid', (SELECT value FROM record_seq) + 1, false);)",
};

// The lock the numbering of records takes turns on (an advisory lock: taking it writes nothing,
// so a turn that finds nothing to number costs no flush).
constexpr std::int64_t kNumberingLock = 7243002;

// The server's clock in microseconds.
constexpr const char* kNow = "(extract(epoch from clock_timestamp()) * 1000000)::bigint";

struct ResultFree {
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultFree>;

// The parameters of one statement: text, except byte strings, which go as they are.
class Params {
public:
    Params& add(const std::string& v) { return push(v, 0); }
    Params& add(std::int64_t v) { return push(std::to_string(v), 0); }
    Params& add(const std::vector<std::uint8_t>& v) { return push(std::string(v.begin(), v.end()), 1); }
    int count() const { return static_cast<int>(values_.size()); }
    const char* const* values() {
        pointers_.clear();
        for (const auto& v : values_) pointers_.push_back(v.data());
        return pointers_.data();
    }
    const int* lengths() const { return lengths_.data(); }
    const int* formats() const { return formats_.data(); }

private:
    Params& push(std::string v, int format) {
        lengths_.push_back(static_cast<int>(v.size()));
        values_.push_back(std::move(v));
        formats_.push_back(format);
        return *this;
    }
    std::vector<std::string> values_;
    std::vector<const char*> pointers_;
    std::vector<int> lengths_, formats_;
};

std::vector<std::uint8_t> Bytea(const PGresult* r, int row, int col) {
    std::size_t n = 0;
    unsigned char* p = PQunescapeBytea(reinterpret_cast<const unsigned char*>(PQgetvalue(r, row, col)), &n);
    std::vector<std::uint8_t> out(p, p + n);
    PQfreemem(p);
    return out;
}

// An array parameter in PostgreSQL's text form: every element quoted, its quotes and
// backslashes escaped.
std::string ArrayLiteral(const std::vector<std::string>& elements) {
    std::string out = "{";
    for (const std::string& e : elements) {
        if (out.size() > 1) out += ',';
        out += '"';
        for (char c : e) {
            if (c == '"' || c == '\\') out += '\\';
            out += c;
        }
        out += '"';
    }
    return out + "}";
}

std::int64_t Int(const PGresult* r, int row, int col) { return std::stoll(PQgetvalue(r, row, col)); }
std::string Text(const PGresult* r, int row, int col) { return PQgetvalue(r, row, col); }

constexpr const char* kLineColumns =
    "id, name, location, schedule, due_at, paused, lease_holder, lease_until, lease_token, last_start, last_end, "
    "last_records, last_result, last_failure, last_failure_at";

class PostgresStore final : public Store {
public:
    PostgresStore(PGconn* c, std::string url) : c_(c), url_(std::move(url)) {}
    ~PostgresStore() override { PQfinish(c_); }

    std::string engine() const override { return Redacted(url_); }
    const std::string& error() const override { return error_; }

    // A statement; nullptr with error_ on failure. A connection found broken is made again once
    // first, outside a transaction: a server back from a restart is taken up without the caller.
    Result run(const char* sql, Params p = {}) {
        if (PQstatus(c_) != CONNECTION_OK && !inTransaction_) {
            PQreset(c_);
            if (PQstatus(c_) == CONNECTION_OK) configure();
        }
        // Without parameters as a simple query, which may hold several statements (a migration).
        Result r(p.count() == 0 ? PQexec(c_, sql)
                                : PQexecParams(c_, sql, p.count(), nullptr, p.values(), p.lengths(), p.formats(), 0));
        const ExecStatusType s = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
        if (s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK) return r;
        error_ = PQerrorMessage(c_);
        while (!error_.empty() && (error_.back() == '\n' || error_.back() == ' ')) error_.pop_back();
        if (r) {
            const char* state = PQresultErrorField(r.get(), PG_DIAG_SQLSTATE);
            sqlstate_ = state ? state : "";
        } else {
            sqlstate_.clear();
        }
        return nullptr;
    }
    bool exec(const char* sql) { return run(sql) != nullptr; }
    bool begin() {
        if (!exec("BEGIN")) return false;
        inTransaction_ = true;
        return true;
    }
    bool commitTx() {
        const bool ok = exec("COMMIT");
        inTransaction_ = false;
        if (!ok) rollback();
        return ok;
    }
    void rollback() {
        PQclear(PQexec(c_, "ROLLBACK"));
        inTransaction_ = false;
    }
    void configure() {
        // Whatever the server's default: a commit returns only once it is on the server's disk.
        PQclear(PQexec(c_, "SET synchronous_commit = on"));
        PQclear(PQexec(c_, "SET client_min_messages = warning"));
    }

    int schemaVersion() override {
        Result has = run("SELECT to_regclass('tarvex_schema') IS NOT NULL");
        if (!has) return -1;
        if (Text(has.get(), 0, 0) != "t") return 0;
        Result v = run("SELECT coalesce(max(version), 0) FROM tarvex_schema");
        return v ? static_cast<int>(Int(v.get(), 0, 0)) : -1;
    }

    bool migrateTo(int version) override {
        if (!begin()) return false;
        // Two machines running init at once take turns.
        if (!exec("SELECT pg_advisory_xact_lock(7243001)")) return rollback(), false;
        const int have = schemaVersion();
        if (have < 0) return rollback(), false;
        if (have > KnownSchemaVersion()) {
            rollback();
            error_ = "the store holds schema version " + std::to_string(have) + ", newer than this program's " +
                     std::to_string(KnownSchemaVersion()) + ": use a newer tarvex";
            return false;
        }
        if (have == 0 && !exec("CREATE TABLE tarvex_schema (version INTEGER NOT NULL)")) return rollback(), false;
        for (int v = have; v < std::min(version, KnownSchemaVersion()); ++v) {
            if (!exec(kMigrations[v])) return rollback(), false;
            if (!run("INSERT INTO tarvex_schema (version) VALUES ($1)", Params().add(std::int64_t{v + 1})))
                return rollback(), false;
        }
        return commitTx();
    }

    bool ready() {
        const int v = schemaVersion();
        if (v == KnownSchemaVersion()) return true;
        if (v >= 0)
            error_ = v == 0 ? "the store has no schema yet: run tarvex store init"
                            : "the store's schema is version " + std::to_string(v) + ", this program knows " +
                                  std::to_string(KnownSchemaVersion()) + (v < KnownSchemaVersion() ? ": run tarvex store init" : "");
        return false;
    }

    std::optional<Micros> now() override {
        Result r = run((std::string("SELECT ") + kNow).c_str());
        if (!r) return std::nullopt;
        return Int(r.get(), 0, 0);
    }

    bool addLine(const Line& line, bool replace) override {
        if (!ready()) return false;
        const char* sql = replace
            ? "INSERT INTO lines (name, location, schedule, due_at, paused) VALUES ($1, $2, $3, $4, $5) "
              "ON CONFLICT (name) DO UPDATE SET location = excluded.location, schedule = excluded.schedule, "
              "due_at = excluded.due_at, paused = excluded.paused"
            : "INSERT INTO lines (name, location, schedule, due_at, paused) VALUES ($1, $2, $3, $4, $5)";
        if (run(sql, Params().add(line.name).add(line.location).add(line.schedule).add(line.dueAt).add(
                         std::string(line.paused ? "true" : "false"))))
            return true;
        if (sqlstate_ == "23505") error_ = "a line named '" + line.name + "' is in the store already";
        return false;
    }

    bool removeLine(const std::string& name, bool* found) override {
        if (!ready() || !begin()) return false;
        if (!run("DELETE FROM record_guard WHERE line_id IN (SELECT id FROM lines WHERE name = $1)", Params().add(name)))
            return rollback(), false;
        Result r = run("DELETE FROM lines WHERE name = $1", Params().add(name));
        if (!r) return rollback(), false;
        *found = std::string(PQcmdTuples(r.get())) != "0";
        return commitTx();
    }

    std::optional<std::vector<Line>> lines() override {
        if (!ready()) return std::nullopt;
        Result r = run((std::string("SELECT ") + kLineColumns + " FROM lines ORDER BY name").c_str());
        if (!r) return std::nullopt;
        std::vector<Line> out;
        for (int i = 0; i < PQntuples(r.get()); ++i) {
            const PGresult* p = r.get();
            Line l;
            l.id = Int(p, i, 0);
            l.name = Text(p, i, 1);
            l.location = Bytea(p, i, 2);
            l.schedule = Text(p, i, 3);
            l.dueAt = Int(p, i, 4);
            l.paused = Text(p, i, 5) == "t";
            l.holder = Text(p, i, 6);
            l.leaseUntil = Int(p, i, 7);
            l.token = Int(p, i, 8);
            l.lastStart = Int(p, i, 9);
            l.lastEnd = Int(p, i, 10);
            l.lastRecords = Int(p, i, 11);
            l.lastResult = Text(p, i, 12);
            l.lastFailure = Text(p, i, 13);
            l.lastFailureAt = Int(p, i, 14);
            out.push_back(std::move(l));
        }
        return out;
    }

    bool setPaused(const std::string& name, bool paused, bool* found) override {
        if (!ready()) return false;
        Result r = run("UPDATE lines SET paused = $1 WHERE name = $2",
                       Params().add(std::string(paused ? "true" : "false")).add(name));
        if (!r) return false;
        *found = std::string(PQcmdTuples(r.get())) != "0";
        return true;
    }

    std::optional<std::vector<Lease>> claim(const std::string& holder, int count, Micros dueBy,
                                            Micros leaseMicros) override {
        if (!ready()) return std::nullopt;
        // The lines another poller is claiming at this moment are skipped, not waited for.
        const std::string sql = std::string("WITH t AS (SELECT ") + kNow +
                                " AS now), c AS (SELECT id FROM lines, t WHERE NOT paused AND due_at <= least($1, "
                                "t.now) AND lease_until < t.now ORDER BY due_at, id LIMIT $2 FOR UPDATE OF lines SKIP "
                                "LOCKED) UPDATE lines l SET lease_holder = $3, lease_until = t.now + $4, lease_token = "
                                "l.lease_token + 1, last_start = t.now FROM c, t WHERE l.id = c.id RETURNING l.id, "
                                "l.name, l.location, l.lease_token";
        Result r = run(sql.c_str(), Params().add(dueBy).add(std::int64_t{count}).add(holder).add(leaseMicros));
        if (!r) return std::nullopt;
        std::vector<Lease> out;
        for (int i = 0; i < PQntuples(r.get()); ++i)
            out.push_back({Int(r.get(), i, 0), Text(r.get(), i, 1), Bytea(r.get(), i, 2), Int(r.get(), i, 3), holder});
        return out;
    }

    std::optional<int> dueCount(Micros dueBy) override {
        if (!ready()) return std::nullopt;
        Result r = run("SELECT count(*) FROM lines WHERE NOT paused AND due_at <= $1", Params().add(dueBy));
        if (!r) return std::nullopt;
        return static_cast<int>(Int(r.get(), 0, 0));
    }

    bool renew(const Lease& lease, Micros leaseMicros) override {
        Result r = run((std::string("UPDATE lines SET lease_until = ") + kNow +
                        " + $1 WHERE id = $2 AND lease_token = $3").c_str(),
                       Params().add(leaseMicros).add(lease.lineId).add(lease.token));
        if (!r) return false;
        error_.clear();
        return std::string(PQcmdTuples(r.get())) != "0";
    }

    bool release(const Lease& lease, const RunEnd& end) override {
        if (!begin()) return false;
        Result s = run((std::string("SELECT schedule, due_at, ") + kNow +
                        " FROM lines WHERE id = $1 AND lease_token = $2 FOR UPDATE").c_str(),
                       Params().add(lease.lineId).add(lease.token));
        if (!s) return rollback(), false;
        if (PQntuples(s.get()) == 0) return rollback(), true;  // no longer ours
        const Micros t = Int(s.get(), 0, 2);
        const Micros due = end.retryAfter > 0 ? t + end.retryAfter
                           : end.reschedule     ? NextDue(Text(s.get(), 0, 0), t)
                                                : Int(s.get(), 0, 1);
        Result u = run("UPDATE lines SET lease_holder = '', lease_until = 0, due_at = $1, last_start = $2, last_end = "
                       "$3, last_records = $4, last_result = $5, last_failure = CASE WHEN $6 = '' THEN last_failure "
                       "ELSE $6 END, last_failure_at = CASE WHEN $6 = '' THEN last_failure_at ELSE $3 END WHERE id = $7",
                       Params().add(due).add(end.start).add(t).add(end.records).add(end.result).add(end.failure).add(
                           lease.lineId));
        if (!u) return rollback(), false;
        return commitTx();
    }

    CommitResult commit(const Lease& lease, const std::vector<Incoming>& records) override {
        CommitResult r;
        const auto fail = [&] {
            r.error = error_;
            r.known.clear();
            rollback();
            return r;
        };
        if (!begin()) return r.error = error_, r;
        // The fencing token, with the line's row held until the commit: a claim by another
        // poller waits for it, or has already raised the token.
        Result token = run("SELECT lease_token FROM lines WHERE id = $1 FOR UPDATE", Params().add(lease.lineId));
        if (!token) return fail();
        if (PQntuples(token.get()) == 0 || Int(token.get(), 0, 0) != lease.token) {
            rollback();
            r.outcome = Commit::Fenced;
            r.error = "the lease of " + lease.name + " was taken over";
            return r;
        }
        const std::optional<std::vector<bool>> known = guardedAll(lease, records);
        if (!known) return fail();
        r.known = *known;
        if (!store(lease, records, r.known)) return fail();
        const bool stored = std::find(r.known.begin(), r.known.end(), false) != r.known.end();
        // Numbered in this same transaction when the turn is free; else whoever has the turn, or
        // the next to take it (a later commit, at the latest a read, which waits for its turn),
        // numbers them. Waiting for the turn would hold up the drain for others' flushes.
        if (stored && !numberPending(false)) return fail();
        if (!commitTx()) {
            r.error = error_;
            r.known.clear();
            return r;
        }
        r.outcome = Commit::Done;
        return r;
    }

    // Gives every record stored but not yet numbered its sequence number, in the order the records
    // were stored, in a transaction of its own.
    bool number() {
        if (!begin()) return false;
        if (!numberPending(true)) return rollback(), false;
        return commitTx();
    }

    // Inside a transaction: the numbering. Turns are taken on one lock held to the commit, so that
    // a consumer who has seen number N never sees a smaller one appear later. Without wait,
    // nothing is done when another connection has the turn. The records of transactions not
    // committed yet are not seen, and keep waiting for a later turn.
    bool numberPending(bool wait) {
        Result lock = run(wait ? "SELECT pg_advisory_xact_lock($1), true" : "SELECT pg_try_advisory_xact_lock($1)",
                          Params().add(kNumberingLock));
        if (!lock) return false;
        if (Text(lock.get(), 0, wait ? 1 : 0) != "t") return true;
        return exec("WITH p AS (SELECT rid, row_number() OVER (ORDER BY rid) AS n FROM records WHERE seq IS NULL), "
                    "s AS (SELECT value FROM record_seq), u AS (UPDATE records r SET seq = s.value + p.n FROM p, s "
                    "WHERE r.rid = p.rid RETURNING r.seq) UPDATE record_seq SET value = (SELECT max(seq) FROM u) "
                    "WHERE EXISTS (SELECT 1 FROM u)");
    }

    std::optional<bool> holds(const Lease& lease, const Incoming& in) override {
        const auto known = guardedAll(lease, {in});
        if (!known) return std::nullopt;
        return known->front();
    }

    // Per record of one answer, whether the store holds it already (a re-send): the guard entry
    // of its terminal, id and epoch names a record of the same bytes no more than the window back.
    // The answer's own records count as stored one after the other, as if each was stored before
    // the next was looked up. One statement for the whole answer.
    std::optional<std::vector<bool>> guardedAll(const Lease& lease, const std::vector<Incoming>& records) {
        std::vector<std::string> addresses, epochs, ids;
        for (const Incoming& in : records) {
            addresses.emplace_back(1, in.address);
            epochs.push_back(std::to_string(in.epoch));
            ids.push_back(std::to_string(in.id));
        }
        struct Entry {
            std::vector<std::uint8_t> bytes;
            std::int64_t after = 0;  // records of the terminal stored after it, up to the window
        };
        std::vector<std::optional<Entry>> held(records.size());
        if (std::any_of(records.begin(), records.end(), [](const Incoming& in) { return in.hasId; })) {
            Result g = run("SELECT i.ord, r.bytes, (SELECT count(*) FROM (SELECT 1 FROM records n WHERE n.line_id = "
                           "g.line_id AND n.address = g.address AND n.rid > g.rid LIMIT $5) w) FROM unnest($2::text[], "
                           "$3::bigint[], $4::int[]) WITH ORDINALITY AS i(address, epoch, record_id, ord) JOIN "
                           "record_guard g ON g.line_id = $1 AND g.address = i.address AND g.epoch = i.epoch AND "
                           "g.record_id = i.record_id JOIN records r ON r.rid = g.rid",
                           Params().add(lease.lineId).add(ArrayLiteral(addresses)).add(ArrayLiteral(epochs)).add(
                               ArrayLiteral(ids)).add(std::int64_t{kGuardWindow}));
            if (!g) return std::nullopt;
            for (int row = 0; row < PQntuples(g.get()); ++row)
                held.at(static_cast<std::size_t>(Int(g.get(), row, 0) - 1)) = Entry{Bytea(g.get(), row, 1), Int(g.get(), row, 2)};
        }
        std::vector<bool> known;
        std::vector<std::size_t> storedHere;  // positions of the answer's records stored so far
        for (std::size_t k = 0; k < records.size(); ++k) {
            const Incoming& in = records[k];
            bool isKnown = false;
            if (in.hasId) {
                // The latest of this answer's stored records under the same key, else the store's.
                std::optional<Entry> entry;
                std::int64_t after = 0;
                for (std::size_t s : storedHere) {
                    const Incoming& o = records[s];
                    if (o.address != in.address) continue;
                    if (o.hasId && o.id == in.id && o.epoch == in.epoch) {
                        entry = Entry{o.bytes, 0};
                        after = 0;
                    } else {
                        ++after;
                    }
                }
                if (!entry && held[k]) {
                    entry = held[k];
                    after += held[k]->after;
                }
                isKnown = entry && entry->bytes == in.bytes && after < kGuardWindow;
            }
            known.push_back(isKnown);
            if (!isKnown) storedHere.push_back(k);
        }
        return known;
    }

    // Inside the answer's transaction: the records not known yet, with a rid each in the order they
    // came, and the guard entries of those the terminal numbered. Two statements for the answer.
    bool store(const Lease& lease, const std::vector<Incoming>& records, const std::vector<bool>& known) {
        const auto count = std::count(known.begin(), known.end(), false);
        if (count == 0) return true;
        Result ids = run("SELECT nextval('record_rid') FROM generate_series(1, $1)", Params().add(std::int64_t{count}));
        if (!ids) return false;
        std::vector<std::int64_t> rids;
        for (int row = 0; row < PQntuples(ids.get()); ++row) rids.push_back(Int(ids.get(), row, 0));
        std::sort(rids.begin(), rids.end());
        std::vector<std::string> rid, address, epoch, id, bytes, at, hasId;
        for (std::size_t k = 0, n = 0; k < records.size(); ++k) {
            if (known[k]) continue;
            const Incoming& in = records[k];
            rid.push_back(std::to_string(rids.at(n++)));
            address.emplace_back(1, in.address);
            epoch.push_back(std::to_string(in.epoch));
            id.push_back(std::to_string(in.id));
            bytes.push_back("\\x" + core::HexText(in.bytes));  // bytea's hex text form
            at.push_back(std::to_string(in.at));
            hasId.push_back(in.hasId ? "t" : "f");
        }
        // A key twice in the answer (other bytes the second time): the guard names the later.
        return run("WITH i AS (SELECT * FROM unnest($3::bigint[], $4::text[], $5::bigint[], $6::int[], $7::bytea[], "
                   "$8::bigint[], $9::bool[]) AS i(rid, address, epoch, record_id, bytes, at, has_id)), r AS (INSERT "
                   "INTO records (rid, line_id, location, address, epoch, record_id, bytes, received_at) SELECT rid, $1, "
                   "$2, address, epoch, record_id, bytes, at FROM i) INSERT INTO record_guard (line_id, address, epoch, "
                   "record_id, rid) SELECT DISTINCT ON (address, epoch, record_id) $1::bigint, address, epoch, "
                   "record_id, rid FROM i WHERE has_id ORDER BY address, epoch, record_id, rid DESC ON CONFLICT "
                   "(line_id, address, epoch, record_id) DO UPDATE SET rid = excluded.rid",
                   Params().add(lease.lineId).add(lease.name).add(ArrayLiteral(rid)).add(ArrayLiteral(address)).add(
                       ArrayLiteral(epoch)).add(ArrayLiteral(id)).add(ArrayLiteral(bytes)).add(ArrayLiteral(at)).add(
                       ArrayLiteral(hasId))) != nullptr;
    }

    std::optional<std::vector<Stored>> records(const RecordQuery& q) override {
        if (!ready()) return std::nullopt;
        // Records of a poller that died between its commit and their numbering are numbered now;
        // a reader without the right to write reads what is numbered.
        number();
        Result r = run("SELECT seq, location, address, epoch, record_id, bytes, received_at FROM records WHERE seq > $1 "
                       "AND ($2 = '' OR location = $3) AND received_at >= $4 ORDER BY seq LIMIT $5",
                       Params().add(q.after).add(std::string(q.location ? "1" : "")).add(q.location.value_or("")).add(
                           q.since).add(std::int64_t{q.limit}));
        if (!r) return std::nullopt;
        std::vector<Stored> out;
        for (int i = 0; i < PQntuples(r.get()); ++i) {
            Stored s;
            s.seq = Int(r.get(), i, 0);
            s.location = Text(r.get(), i, 1);
            const std::string a = Text(r.get(), i, 2);
            s.address = a.empty() ? '?' : a[0];
            s.epoch = static_cast<std::uint32_t>(Int(r.get(), i, 3));
            s.id = static_cast<std::uint16_t>(Int(r.get(), i, 4));
            s.bytes = Bytea(r.get(), i, 5);
            s.at = Int(r.get(), i, 6);
            out.push_back(std::move(s));
        }
        return out;
    }

private:
    PGconn* c_;
    std::string url_;
    std::string error_;
    std::string sqlstate_;
    bool inTransaction_ = false;
};

}  // namespace

std::unique_ptr<Store> OpenPostgres(const std::string& url, std::string* error) {
    PGconn* c = PQconnectdb(url.c_str());
    if (!c || PQstatus(c) != CONNECTION_OK) {
        // libpq's message names the host and the user, never the password.
        std::string message = c ? PQerrorMessage(c) : "out of memory";
        while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
        *error = Redacted(url) + ": " + message;
        PQfinish(c);
        return nullptr;
    }
    auto s = std::make_unique<PostgresStore>(c, url);
    s->configure();
    return s;
}

}  // namespace store
