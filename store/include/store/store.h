// The record store of a fleet of pollers: the lines (a location each, its schedule, whether it is
// paused), the leases that keep a line to one poller at a time, and the records polled from the
// lines with the guard that keeps a record sent again from being stored twice. One interface,
// one engine behind it per file (sqlite_store.cpp, postgres_store.cpp); the same schema and the
// same answers on both. A Store is one connection: give each thread its own.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace store {

// Microseconds since 1970-01-01 UTC: every time the store keeps.
using Micros = std::int64_t;

// The schema version this program knows; `tarvex store init` brings a store up to it.
int KnownSchemaVersion();

struct Line {
    std::int64_t id = 0;
    std::string name;
    std::vector<std::uint8_t> location;  // the location's record as the configuration file holds it
    std::string schedule;                // "every 15m", "daily 02:30" (schedule.h)
    Micros dueAt = 0;
    bool paused = false;
    // The lease: who holds the line, until when, and the fencing token of the latest claim.
    std::string holder;
    Micros leaseUntil = 0;
    std::int64_t token = 0;
    // The last run and the last failure.
    Micros lastStart = 0;
    Micros lastEnd = 0;
    std::int64_t lastRecords = 0;
    std::string lastResult;
    std::string lastFailure;
    Micros lastFailureAt = 0;
};

// A line a poller has claimed: polling it is this poller's alone while token is the line's.
struct Lease {
    std::int64_t lineId = 0;
    std::string name;
    std::vector<std::uint8_t> location;
    std::int64_t token = 0;
    std::string holder;
};

// A record as it came from a terminal, about to be stored.
struct Incoming {
    char address = '\0';
    bool hasId = false;        // the terminal numbered it (then id and epoch guard against a re-send)
    std::uint16_t id = 0;
    std::uint32_t epoch = 0;
    std::vector<std::uint8_t> bytes;
    Micros at = 0;             // when the PC received it
};

struct Stored {
    std::int64_t seq = 0;      // store-wide, in the order the records arrived
    std::string location;
    char address = '\0';
    std::uint32_t epoch = 0;
    std::uint16_t id = 0;
    std::vector<std::uint8_t> bytes;
    Micros at = 0;
};

struct RecordQuery {
    std::int64_t after = 0;            // records with a larger sequence number
    std::optional<std::string> location;
    Micros since = 0;                  // received at or after this time (0: any)
    int limit = 1000;
};

// How a commit of records ended.
enum class Commit {
    Done,    // every record is in the store (or was already: known says which), durably
    Fenced,  // the lease was taken by another poller: nothing was stored
    Failed,  // the store could not take them (gone, full): nothing was stored
};

struct CommitResult {
    Commit outcome = Commit::Failed;
    std::vector<bool> known;  // per record: the store already held it (a re-send), not stored again
    std::string error;
};

// How a run of a line ended, for fleet status and the next due time.
struct RunEnd {
    Micros start = 0;
    std::int64_t records = 0;
    std::string result;          // "done", "silent", "unreachable", "stopped", ...
    std::string failure;         // empty when the run did not fail
    bool reschedule = true;      // false: due again at once (a run stopped before its end)
    Micros retryAfter = 0;       // > 0: due again this long after the end, whatever the schedule
};

class Store {
public:
    virtual ~Store() = default;

    // The engine's name ("sqlite", "postgresql") and the URL without its password.
    virtual std::string engine() const = 0;

    // The schema version the store holds (0: none yet), or -1 with error() on failure.
    virtual int schemaVersion() = 0;
    // Creates or upgrades the schema to KnownSchemaVersion(), each step in a transaction of its
    // own. Refused (false) when the store holds a newer schema than this program knows.
    bool migrate() { return migrateTo(KnownSchemaVersion()); }
    // The same, stopping at version (never past KnownSchemaVersion()): the tests of an upgrade
    // build a store as an older program left it.
    virtual bool migrateTo(int version) = 0;

    // The store's clock (PostgreSQL: the server's, so that pollers on machines whose clocks differ
    // agree on leases).
    virtual std::optional<Micros> now() = 0;

    // Lines. add refuses a name that is taken unless replace is set (then the location, the
    // schedule and the due time are replaced; the records and the lease stay).
    virtual bool addLine(const Line& line, bool replace) = 0;
    virtual bool removeLine(const std::string& name, bool* found) = 0;
    virtual std::optional<std::vector<Line>> lines() = 0;
    virtual bool setPaused(const std::string& name, bool paused, bool* found) = 0;

    // Claims at most count due lines (due at or before dueBy, not paused, with no lease or one
    // that has run out) for holder for leaseMicros; each claim raises the line's token.
    virtual std::optional<std::vector<Lease>> claim(const std::string& holder, int count, Micros dueBy,
                                                    Micros leaseMicros) = 0;
    // Lines due at or before dueBy that are not paused, leased or not.
    virtual std::optional<int> dueCount(Micros dueBy) = 0;
    // Extends the lease while it is still this poller's; false when it is not (taken over) or the
    // store failed (error() says which: empty for a lost lease).
    virtual bool renew(const Lease& lease, Micros leaseMicros) = 0;
    // Gives the line back with how the run ended, its next due time computed from its schedule;
    // nothing changes when the lease is no longer this poller's.
    virtual bool release(const Lease& lease, const RunEnd& end) = 0;

    // Stores the records in one durable transaction together with their guard entries, after
    // checking in that same transaction that the lease is still this poller's.
    virtual CommitResult commit(const Lease& lease, const std::vector<Incoming>& records) = 0;
    // Whether the store holds this record of the lease's line already (a re-send), by the same
    // guard commit applies; nullopt when the store failed to answer.
    virtual std::optional<bool> holds(const Lease& lease, const Incoming& record) = 0;

    virtual std::optional<std::vector<Stored>> records(const RecordQuery& query) = 0;

    // The reason of the last failure.
    virtual const std::string& error() const = 0;
};

// sqlite:PATH or postgresql://... (libpq's URI; its password from libpq's usual places: the URI,
// PGPASSWORD, ~/.pgpass). nullptr with error when the store cannot be opened.
std::unique_ptr<Store> Open(const std::string& url, std::string* error);

// The URL with any password in it replaced by "***": for messages and the journal.
std::string Redacted(const std::string& url);

}  // namespace store
