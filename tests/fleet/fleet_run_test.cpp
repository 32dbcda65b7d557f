// Pollers of the fleet over simulated lines, in the ways they fail: a poller killed mid-drain, the
// database server crashing mid-poll, its sessions cut, two pollers started on one line at once, and the same on a
// SQLite file with one poller of several workers. Every record must end up in the store exactly
// once, and nothing acknowledged on a terminal may be missing from it.
#include "fleet_fixture.h"

#include <libpq-fe.h>

#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>

namespace fleettest {
namespace {

class FleetRun : public FleetTest {
protected:
    std::string startPostgres() {
        pg = std::make_unique<testsupport::PostgresServer>();
        EXPECT_TRUE(pg->start()) << pg->error();
        return pg->url();
    }
    void TearDown() override {
        FleetTest::TearDown();
        pg.reset();
    }
    // fleet run --once with a short lease, so that a dead poller's lines come free quickly.
    Process& poller(const std::string& name, const std::string& url, int workers) {
        return start(name, {"fleet", "run", "--once", "--workers", std::to_string(workers), "--lease", "2s", "--store",
                            url, "--json"});
    }
    std::unique_ptr<testsupport::PostgresServer> pg;
};

TEST_F(FleetRun, ThreePollersOneKilledMidDrainEveryRecordOnceOnPostgres) {
    const std::string url = startPostgres();
    ASSERT_NO_FATAL_FAILURE(makeLines(60, 500));
    ASSERT_NO_FATAL_FAILURE(importLines(url));
    std::vector<Process*> pollers;
    for (int i = 0; i < 3; ++i) pollers.push_back(&poller("poller" + std::to_string(i), url, 4));
    // Killed while it holds lines, some of their records stored, the rest still on the terminals.
    ASSERT_TRUE(waitFor([&] { return deliveredInAll() >= 3000 && holdsAny(url, pollers[0]->pid); }))
        << "the first poller: " << pollers[0]->output() << pollers[0]->errors();
    ASSERT_EQ(::kill(pollers[0]->pid, SIGKILL), 0);
    EXPECT_EQ(wait(*pollers[0]), 128 + SIGKILL);
    EXPECT_EQ(wait(*pollers[1]), 0) << pollers[1]->errors();
    EXPECT_EQ(wait(*pollers[2]), 0) << pollers[2]->errors();
    expectEveryRecordOnce(url);
}

TEST_F(FleetRun, TheServerCrashesMidPollAndComesBackNothingAcknowledgedIsLost) {
    const std::string url = startPostgres();
    ASSERT_NO_FATAL_FAILURE(makeLines(8, 500));
    ASSERT_NO_FATAL_FAILURE(importLines(url));
    Process& p = poller("poller", url, 4);
    ASSERT_TRUE(waitFor([&] { return deliveredInAll() >= 800; }));
    ASSERT_TRUE(pg->stop("immediate")) << pg->error();
    // While the server is down nothing more may be acknowledged: what the terminals have let go
    // of by now must all be in the store once it is back.
    std::this_thread::sleep_for(1500ms);
    std::vector<std::uint64_t> acknowledged;
    for (std::size_t i = 0; i < ports.size(); ++i) acknowledged.push_back(delivered(i));
    std::this_thread::sleep_for(500ms);
    for (std::size_t i = 0; i < ports.size(); ++i) EXPECT_EQ(delivered(i), acknowledged[i]) << "acknowledged with the store down";
    ASSERT_TRUE(pg->startAgain()) << pg->error();
    {
        auto s = openStore(url);
        ASSERT_TRUE(s);
        std::map<std::string, std::set<std::string>> stored;
        for (const auto& r : allRecords(*s)) stored[r.location].insert(std::string(r.bytes.begin(), r.bytes.end()));
        for (std::size_t i = 0; i < ports.size(); ++i)
            for (std::uint64_t n = 1; n <= acknowledged[i]; ++n)
                ASSERT_TRUE(stored[LineName(static_cast<int>(i))].count(RecordText(static_cast<int>(i), static_cast<int>(n))))
                    << "acknowledged but not in the store: line " << i << " record " << n;
    }
    // The poller takes the server up again once it is back and finishes; its exit code tells
    // that the store failed on the way.
    EXPECT_EQ(wait(p), 7) << p.errors();
    EXPECT_NE(p.errors().find("store failed, records left on the terminal"), std::string::npos) << p.errors();
    expectEveryRecordOnce(url);
}

TEST_F(FleetRun, TheConnectionsCutMidPollStopTheDrainsAndThePollerCarriesOnWithNewOnes) {
    const std::string url = startPostgres();
    ASSERT_NO_FATAL_FAILURE(makeLines(4, 500));
    ASSERT_NO_FATAL_FAILURE(importLines(url));
    // The cut comes mid-drain however fast the poller runs: a terminal that has had 100 of its
    // records acknowledged (they are in the store) holds its next answer until the sessions are
    // cut. The simulator's log runs on the line's own thread, under its lock, before it answers;
    // the hold is short beside the line's 1 s budget, so the poller only waits.
    struct Hold {
        std::mutex m;
        std::condition_variable changed;
        bool holding = false, cut = false;
    };
    const auto hold = std::make_shared<Hold>();
    for (tarvex::sim::Line& l : lines) {
        tarvex::sim::Line* line = &l;
        l.setLog([hold, line](const std::string&) {
            if (line->terminal('A')->recordsDelivered < 100) return;
            std::unique_lock<std::mutex> lock(hold->m);
            if (hold->cut) return;
            hold->holding = true;
            hold->changed.notify_all();
            hold->changed.wait(lock, [&] { return hold->cut; });
        });
    }
    auto letGo = [&] {
        {
            std::lock_guard<std::mutex> lock(hold->m);
            hold->cut = true;
        }
        hold->changed.notify_all();
    };
    Process& p = poller("poller", url, 4);
    bool holding = false;
    {
        std::unique_lock<std::mutex> lock(hold->m);
        holding = hold->changed.wait_for(lock, 120s, [&] { return hold->holding; });
    }
    if (!holding) letGo();
    ASSERT_TRUE(holding) << "no terminal had 100 records acknowledged: " << p.errors();
    // The server stays up; every session but this one is ended under the poller's feet.
    {
        PGconn* c = PQconnectdb(url.c_str());
        PGresult* r = PQexec(c, "SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity WHERE pid <> "
                                "pg_backend_pid() AND backend_type = 'client backend'");
        EXPECT_EQ(PQresultStatus(r), PGRES_TUPLES_OK) << PQerrorMessage(c);
        EXPECT_GE(std::atoi(PQgetvalue(r, 0, 0)), 4) << "the workers' sessions and the lease keeper's";
        PQclear(r);
        PQfinish(c);
    }
    letGo();
    EXPECT_EQ(wait(p), 7) << p.errors();
    EXPECT_NE(p.errors().find("store failed, records left on the terminal"), std::string::npos) << p.errors();
    expectEveryRecordOnce(url);
}

TEST_F(FleetRun, TwoPollersStartedOnOneLineAtOncePollItOnce) {
    const std::string url = startPostgres();
    ASSERT_NO_FATAL_FAILURE(makeLines(1, 500));
    ASSERT_NO_FATAL_FAILURE(importLines(url));
    Process& a = poller("a", url, 2);
    Process& b = poller("b", url, 2);
    EXPECT_EQ(wait(a), 0) << a.errors();
    EXPECT_EQ(wait(b), 0) << b.errors();
    const std::string said = a.output() + b.output();
    EXPECT_NE(said.find("\"runs\":1"), std::string::npos) << said;
    EXPECT_NE(said.find("\"runs\":0"), std::string::npos) << "one of them found the line taken: " << said;
    EXPECT_EQ(lines.front().stats().connections, 1u) << "the terminal was reached by one poller only";
    expectEveryRecordOnce(url);
}

TEST_F(FleetRun, OneSqlitePollerOfSeveralWorkersKilledMidPollThenRunAgain) {
    const std::string url = "sqlite:" + (dir / "fleet.sqlite").string();
    ASSERT_NO_FATAL_FAILURE(makeLines(12, 500));
    ASSERT_NO_FATAL_FAILURE(importLines(url));
    Process& first = poller("first", url, 6);
    ASSERT_TRUE(waitFor([&] { return deliveredInAll() >= 1000 && holdsAny(url, first.pid); }));
    ASSERT_EQ(::kill(first.pid, SIGKILL), 0);
    EXPECT_EQ(wait(first), 128 + SIGKILL);
    Process& second = poller("second", url, 6);
    EXPECT_EQ(wait(second), 0) << second.errors();
    expectEveryRecordOnce(url);
}

TEST_F(FleetRun, SigtermEndsTheDrainsAsStopDoesAndTheLineIsDueAgain) {
    const std::string url = "sqlite:" + (dir / "fleet.sqlite").string();
    ASSERT_NO_FATAL_FAILURE(makeLines(2, 1500));
    ASSERT_NO_FATAL_FAILURE(importLines(url));
    Process& p = start("poller", {"fleet", "run", "--workers", "2", "--store", url});
    ASSERT_TRUE(waitFor([&] { return deliveredInAll() >= 200; }));
    ASSERT_EQ(::kill(p.pid, SIGTERM), 0);
    EXPECT_EQ(wait(p, 30s), 6) << p.errors();
    {
        auto s = openStore(url);
        ASSERT_TRUE(s);
        std::map<std::string, long long> stored;
        for (const auto& r : allRecords(*s)) ++stored[r.location];
        for (std::size_t i = 0; i < ports.size(); ++i)
            EXPECT_GE(stored[LineName(static_cast<int>(i))], static_cast<long long>(delivered(i)));
        const std::vector<store::Line> after = s->lines().value_or(std::vector<store::Line>{});
        ASSERT_EQ(after.size(), 2u);
        for (const store::Line& l : after) {
            EXPECT_EQ(l.lastResult, "stopped") << l.name;
            EXPECT_TRUE(l.holder.empty()) << "given back at the stop";
        }
        EXPECT_EQ(*s->dueCount(*s->now()), 2) << "a stopped line is due again at once";
    }
    Process& again = start("again", {"fleet", "run", "--once", "--store", url});
    EXPECT_EQ(wait(again), 0) << again.errors();
    expectEveryRecordOnce(url);
}

}  // namespace
}  // namespace fleettest
