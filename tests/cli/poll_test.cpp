// tarvex poll: it ends by itself, writes the records as they came, counts them per address,
// leaves a summary in the journal, and polls many lines side by side with --all-locations.
#include "cli_fixture.h"
#include "ops/location_lock.h"
#include "ops/poll.h"
#include "ops/poll_file.h"

#include <nlohmann/json.hpp>

#include <algorithm>

using tarvex::sim::Model;
using namespace clitest;

namespace {

class Poll : public TarvexCli {
protected:
    void queue(tarvex::sim::Line& l, char a, const std::string& record) {
        l.edit(a, [&](tarvex::sim::Terminal& t) { t.queueRecord(std::string_view(record)); });
    }
    // A silent terminal at A, and at B one with a record: served, as the location "Dock".
    void serveSilentAThenB(tarvex::sim::Line& l) {
        l.add('A', Model::KV450).silent = true;
        l.add('B', Model::KV450);
        queue(l, 'B', "b1\n");
        tcpLocation("Dock", "AB", serve(l));
    }
    std::size_t queued(tarvex::sim::Line& l, char a) {
        std::size_t n = 0;
        l.inspect(a, [&](const tarvex::sim::Terminal& t) { n = t.records.size(); });
        return n;
    }
};

TEST_F(Poll, EndsOnceEveryTerminalSaidNoMoreAndCountsPerAddress) {
    tarvex::sim::Line& line = newLine();
    line.add('A', Model::KV450);
    line.add('B', Model::KV450);
    line.add('C', Model::KV480);
    const std::string binary("\0\xff\x1a\r", 4);
    queue(line, 'A', "0001,IN\r\n");
    queue(line, 'A', "0002,OUT\r\n");
    queue(line, 'C', binary);
    tcpLocation("Dock", "ABC", serve(line));

    const Ran r = tarvex({"poll", "Dock"});
    ASSERT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(r.out, "Dock\tA\t2 records\tno more records\nDock\tB\t0 records\tno more records\n"
                     "Dock\tC\t1 records\tno more records\n");
    EXPECT_EQ(ReadFile(local("Poll.Dat")), "0001,IN\r\n0002,OUT\r\n" + binary);
    EXPECT_EQ(queued(line, 'A') + queued(line, 'C'), 0u);
    const auto j = journalEntries();
    ASSERT_GE(j.size(), 3u);
    EXPECT_EQ(j[2], "tarvex\tDock\t-\tSend\tPolling");
    EXPECT_EQ(j[j.size() - 2], "tarvex\tDock\t-\tInfo\tPoll 3 records: A 2, B 0, C 1");
    EXPECT_EQ(j.back(), "tarvex\tDock\t-\tInfo\tRun ID poll: exit 0");
}

TEST_F(Poll, AppendsByDefaultOverwriteEmptiesAndAddressPollsOnlyThatTerminal) {
    tarvex::sim::Line& line = newLine();
    line.add('A', Model::KV450);
    line.add('B', Model::KV450);
    tcpLocation("Dock", "AB", serve(line));
    const fs::path file = dir / "out.dat";
    std::ofstream(file) << "old\n";

    queue(line, 'A', "a1\n");
    queue(line, 'B', "b1\n");
    const Ran one = tarvex({"poll", "Dock", "--address", "B", "--file", file.string()});
    ASSERT_EQ(one.exit, 0) << one.err;
    EXPECT_EQ(one.out, "Dock\tB\t1 records\tno more records\n");
    EXPECT_EQ(ReadFile(file), "old\nb1\n");
    EXPECT_EQ(queued(line, 'A'), 1u);

    const Ran all = tarvex({"--json", "poll", "Dock", "--file", file.string(), "--overwrite"});
    ASSERT_EQ(all.exit, 0) << all.err;
    EXPECT_EQ(ReadFile(file), "a1\n");
    const auto first = nlohmann::json::parse(Lines(all.out).at(0));
    EXPECT_EQ(first["address"], "A");
    EXPECT_EQ(first["records"], 1);
    EXPECT_EQ(first["end"], "no more records");
    EXPECT_EQ(first["file"], file.string());
}

TEST_F(Poll, ASilentTerminalEndsThePollAsFailedAndTheOthersAreCollected) {
    serveSilentAThenB(newLine());
    const Ran r = tarvex({"poll", "Dock"});
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(r.out, "Dock\tA\t0 records\tsilent\nDock\tB\t1 records\tno more records\n");
    EXPECT_EQ(r.err, "tarvex: Dock: A: no answer to the poll <TIMEOUT>\n");
    EXPECT_EQ(ReadFile(local("Poll.Dat")), "b1\n");
    const auto j = journalEntries();
    ASSERT_GE(j.size(), 3u);
    EXPECT_EQ(j[j.size() - 3], "tarvex\tDock\tA\tInfo\tno answer to the poll <TIMEOUT>");
    EXPECT_EQ(j[j.size() - 2], "tarvex\tDock\t-\tInfo\tPoll 1 records: A 0 silent, B 1");
    EXPECT_EQ(j.back(), "tarvex\tDock\t-\tInfo\tRun ID poll: exit 1");
}

TEST_F(Poll, AllLocationsPollsEachIntoItsOwnFileWithOneSummary) {
    for (int i = 0; i < 3; ++i) {
        tarvex::sim::Line& line = newLine();
        line.add('A', Model::KV450);
        for (int k = 0; k <= i; ++k) queue(line, 'A', "L" + std::to_string(i) + "R" + std::to_string(k) + "\n");
        fs::create_directories(dir / ("site" + std::to_string(i)));
        tcpLocation("Site " + std::to_string(i), "A", serve(line), "1", dir / ("site" + std::to_string(i)));
    }
    // A modem location whose port has no device: polled all the same, and named as failed.
    location("Dial-up", core::kTypeModem, "A").comm.port = 99;

    const Ran r = tarvex({"poll", "--all-locations", "--jobs", "3", "--locations", "Site 0,Site 2"});
    ASSERT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(ReadFile(dir / "site0" / "Poll.Dat"), "L0R0\n");
    EXPECT_FALSE(fs::exists(dir / "site1" / "Poll.Dat"));
    EXPECT_EQ(ReadFile(dir / "site2" / "Poll.Dat"), "L2R0\nL2R1\nL2R2\n");
    EXPECT_EQ(Lines(r.out).back(), "polled 2 locations, 2 reached, 4 records, 0 with failures");

    const Ran every = tarvex({"poll", "--all-locations"});
    EXPECT_EQ(every.exit, 3) << every.err;
    EXPECT_EQ(ReadFile(dir / "site1" / "Poll.Dat"), "L1R0\nL1R1\n");
    const std::string summary = "4 locations, 3 reached, 2 records, 1 with failures: Dial-up (line not reached)";
    EXPECT_EQ(Lines(every.out).back(), "polled " + summary);
    EXPECT_NE(every.err.find("tarvex: Dial-up: line COM99 dial  not reached: COM99 /dev/ttyS98: cannot open"), std::string::npos)
        << every.err;
    const auto j = journalEntries();
    EXPECT_NE(std::find(j.begin(), j.end(), "tarvex\t\t-\tInfo\tPoll of all locations: " + summary), j.end());
    // The failure with its location in the journal's field, and each location's own run line.
    EXPECT_NE(std::find_if(j.begin(), j.end(),
                           [](const std::string& l) { return l.rfind("tarvex\tDial-up\t-\tInfo\tline COM99 dial  not reached", 0) == 0; }),
              j.end());
    for (const std::string site : {"Site 0", "Site 1", "Site 2"})
        EXPECT_NE(std::find(j.end() - 4, j.end(), "tarvex\t" + site + "\t-\tInfo\tRun ID poll: exit 0"), j.end()) << site;
    EXPECT_NE(std::find(j.end() - 4, j.end(), "tarvex\tDial-up\t-\tInfo\tRun ID poll: exit 3"), j.end());

    const Ran json = tarvex({"--json", "poll", "--all-locations", "--locations", "Site 1,Dial-up"});
    const auto last = nlohmann::json::parse(Lines(json.out).back());
    EXPECT_EQ(last["type"], "poll-summary");
    EXPECT_EQ(last["failures"].at(0)["location"], "Dial-up");
    EXPECT_EQ(last["failures"].at(0)["exit"], 3);
}

TEST_F(Poll, LocationsOnOneLineArePolledOneAfterTheOther) {
    tarvex::sim::Line& line = newLine();
    line.add('A', Model::KV450);
    line.add('B', Model::KV450);
    queue(line, 'A', "a1\n");
    queue(line, 'B', "b1\n");
    const int port = serve(line);
    fs::create_directories(dir / "a");
    fs::create_directories(dir / "b");
    tcpLocation("Only A", "A", port, "1", dir / "a");
    tcpLocation("Only B", "B", port, "1", dir / "b");
    core::SetFieldText(config.locations[core::FindLocationByName(config, "Only B")].ipAddress, "localhost");
    const Ran r = tarvex({"poll", "--all-locations", "--jobs", "4"});
    ASSERT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(ReadFile(dir / "a" / "Poll.Dat"), "a1\n");
    EXPECT_EQ(ReadFile(dir / "b" / "Poll.Dat"), "b1\n");
}

TEST_F(Poll, ALineLostMidPollIsALostLineNotSilentTerminals) {
    tarvex::sim::Line& line = newLine();
    line.add('A', Model::KV450);
    line.add('B', Model::KV450);
    for (int i = 0; i < 40; ++i) queue(line, 'A', "record " + std::to_string(i) + "\n");
    queue(line, 'B', "b1\n");
    tcpLocation("Dock", "AB", serve(line));
    tarvex::sim::Faults cut;
    cut.cutAfter = 6;
    line.setFaults(cut);
    const Ran r = tarvex({"poll", "Dock"});
    EXPECT_EQ(r.exit, 3) << r.err;
    EXPECT_NE(r.err.find("tarvex: Dock: the line was lost: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("not polled to the end: "), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("<TIMEOUT>"), std::string::npos) << "no terminal is called silent: " << r.err;
    EXPECT_NE(r.out.find("line lost"), std::string::npos) << r.out;
}

TEST_F(Poll, AllLocationsRefusesWhatItCannotDoSideBySide) {
    tarvex::sim::Line& line = newLine();
    line.add('A', Model::KV450);
    const int port = serve(line);
    tcpLocation("One", "A", port);
    tcpLocation("Two", "A", port);  // the same local directory as One
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"poll", "--all-locations"}, "polls into "},
        {{"poll", "--all-locations", "--locations", "Three"}, "Three: unknown location"},
        {{"poll", "--all-locations", "--file", "x.dat"}, "give no location, --address or --file"},
        {{"poll", "--all-locations", "--jobs", "0"}, ""},
        {{"poll"}, "poll needs a location"},
    };
    for (const auto& c : cases) {
        const Ran r = tarvex(c.args);
        EXPECT_EQ(r.exit, 2) << c.args.back();
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

}  // namespace

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <thread>

namespace {

// tarvex started in the background with its output in files; the process id.
pid_t StartTarvex(const std::vector<std::string>& args, const fs::path& scratch) {
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    const int out = ::open((scratch / "stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open((scratch / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(out, 1);
    ::dup2(err, 2);
    std::vector<std::string> all = {TARVEX_BINARY_DIR "/bin/tarvex"};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
}

TEST_F(Poll, ADeadlineEndsALongDrainBeforeItsNextRequest) {
    // Three thousand records, each answer held back a little: a drain of several seconds.
    tarvex::sim::Line& line = newLine();
    line.add('A', Model::KV450);
    std::string all;
    for (int i = 0; i < 3000; ++i) {
        const std::string record = "R" + std::to_string(i) + "\n";
        queue(line, 'A', record);
        all += record;
    }
    tarvex::sim::Faults slow;
    slow.delay = 1;
    slow.delayMs = 40;
    line.setFaults(slow);
    tcpLocation("Slow", "A", serve(line), "5");
    const Ran r = tarvex({"--deadline", "0.5", "poll", "Slow"});
    line.setFaults({});
    EXPECT_EQ(r.exit, 6) << r.err;
    EXPECT_NE(r.err.find("the --deadline of 0.5 s passed"), std::string::npos) << r.err;
    // What was written was acknowledged, once each, in order; the rest waits for the next poll.
    // The acknowledgement the close of the line carries is taken on the simulator's thread,
    // perhaps after tarvex has ended: wait for it, for as long as a busy machine may need.
    const std::string written = ReadFile(local("Poll.Dat"));
    const std::size_t kept = std::size_t(std::count(written.begin(), written.end(), '\n'));
    std::size_t left = queued(line, 'A');
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (kept + left != 3000u && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        left = queued(line, 'A');
    }
    EXPECT_GT(left, 0u) << "the drain went on past the deadline";
    EXPECT_EQ(written, all.substr(0, written.size()));
    EXPECT_EQ(kept + left, 3000u);
    // An address that gave records before the stop was polled, though not to the end.
    EXPECT_EQ(r.out, "Slow\tA\t" + std::to_string(kept) + " records\t" +
                         (kept > 0 ? "not polled to the end" : "not polled") + "\n");
}

TEST_F(Poll, AStopFromOutsideEndsThePollAsStopDoesAndKeepsWhatWasWritten) {
    tarvex::sim::Line& line = newLine();
    serveSilentAThenB(line);
    const fs::path cfg = dir / "TarvexApp.cfg";
    ASSERT_TRUE(core::WriteConfiguration(config, cfg.string()));

    const pid_t pid = StartTarvex({"--config", cfg.string(), "poll", "Dock"}, dir);
    ASSERT_GT(pid, 0);
    // Once it is polling (A, the silent one, is asked first), ask it to stop.
    bool polling = false;
    for (int i = 0; i < 1000 && !polling; ++i) {
        for (const auto& l : journalEntries()) polling = polling || l == "tarvex\tDock\t-\tSend\tPolling";
        if (!polling) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(polling);
    ::kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 6);
    EXPECT_NE(ReadFile(dir / "stderr.txt").find("tarvex: Dock: stopped; the records written are kept"),
              std::string::npos) << ReadFile(dir / "stderr.txt");
    EXPECT_NE(ReadFile(dir / "stdout.txt").find("Dock\tB\t0 records\tnot polled"), std::string::npos);
    EXPECT_EQ(queued(line, 'B'), 1u);  // B was never asked: its record waits for the next poll
    const auto j = journalEntries();
    EXPECT_NE(std::find(j.begin(), j.end(), "tarvex\tDock\t-\tRecv\t<STOPPED>"), j.end());
}

}  // namespace

namespace {

// A stop asked while a terminal keeps answering with records ends the drain before its next
// request: exit 6, whole records only in the file, the rest on the terminal; the next poll
// takes the rest, each record once (those of the stopped drain's last answer, which the
// terminal was never told of, are known again and not written twice).
TEST_F(Poll, AStopEndsADrainThatWouldGoOnAndTheNextPollTakesTheRestOnce) {
    tarvex::sim::Line& line = newLine();
    line.add('A', Model::KV450);
    constexpr int kQueued = 200000;  // far more than a drain takes before the stop is asked
    line.edit('A', [&](tarvex::sim::Terminal& t) {
        char text[16];
        for (int i = 0; i < kQueued; ++i) {
            std::snprintf(text, sizeof text, "r%06d\n", i);
            t.queueRecord(std::string_view(text));
        }
    });
    tcpLocation("Dock", "A", serve(line));
    const fs::path cfg = dir / "TarvexApp.cfg";
    ASSERT_TRUE(core::WriteConfiguration(config, cfg.string()));

    const pid_t pid = StartTarvex({"--config", cfg.string(), "poll", "Dock"}, dir);
    ASSERT_GT(pid, 0);
    // Once records are coming in, ask it to stop.
    std::error_code ec;
    for (int i = 0; i < 3000 && (fs::file_size(local("Poll.Dat"), ec) < 800 || ec); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_GE(ReadFile(local("Poll.Dat")).size(), 800u);
    ::kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 6) << ReadFile(dir / "stderr.txt");
    const std::string stopped = ReadFile(local("Poll.Dat"));
    ASSERT_EQ(stopped.size() % 8, 0u) << "whole records only";
    EXPECT_GT(queued(line, 'A'), 0u) << "the drain went on to the end after the stop";
    EXPECT_LE(stopped.size() / 8 + queued(line, 'A'), std::size_t(kQueued) + 255)
        << "at most the records of one answer are both in the file and on the terminal";

    const Ran rest = tarvex({"poll", "Dock"});
    ASSERT_EQ(rest.exit, 0) << rest.err;
    const std::string all = ReadFile(local("Poll.Dat"));
    ASSERT_EQ(all.size(), std::size_t(kQueued) * 8);
    char text[16];
    for (int i = 0; i < kQueued; ++i) {
        std::snprintf(text, sizeof text, "r%06d\n", i);
        if (all.compare(std::size_t(i) * 8, 8, text) != 0) {
            ADD_FAILURE() << "record " << i << " is " << all.substr(std::size_t(i) * 8, 8);
            break;
        }
    }
}

}  // namespace

namespace {

// Two locations whose local folders are one folder spelt two ways, polled at once by two runs:
// every record of both lines is in the one Poll.Dat, whole, each line's in its order. Polled
// together with --all-locations they are refused, the spellings notwithstanding.
TEST_F(Poll, TwoRunsPollingIntoOneFileKeepEveryRecordWhole) {
    constexpr int kEach = 3000;
    fs::create_directories(dir / "shared");
    for (int n = 0; n < 2; ++n) {
        tarvex::sim::Line& line = newLine();
        line.add('A', Model::KV450);
        line.edit('A', [&](tarvex::sim::Terminal& t) {
            char text[16];
            for (int i = 0; i < kEach; ++i) {
                std::snprintf(text, sizeof text, "L%dR%04d\n", n, i);
                t.queueRecord(std::string_view(text));
            }
        });
        tcpLocation(n == 0 ? "One" : "Two", "A", serve(line), "1", n == 0 ? dir / "shared" : dir / "." / "shared");
    }
    const fs::path cfg = dir / "TarvexApp.cfg";
    ASSERT_TRUE(core::WriteConfiguration(config, cfg.string()));

    const Ran both = tarvex({"poll", "--all-locations"});
    EXPECT_EQ(both.exit, 2);
    EXPECT_NE(both.err.find("polls into "), std::string::npos) << both.err;

    pid_t pids[2];
    for (int n = 0; n < 2; ++n) {
        const fs::path scratch = dir / (n == 0 ? "run-one" : "run-two");
        fs::create_directories(scratch);
        pids[n] = StartTarvex({"--config", cfg.string(), "poll", n == 0 ? "One" : "Two"}, scratch);
        ASSERT_GT(pids[n], 0);
    }
    for (int n = 0; n < 2; ++n) {
        int status = 0;
        ASSERT_EQ(::waitpid(pids[n], &status, 0), pids[n]);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << ReadFile(dir / (n == 0 ? "run-one" : "run-two") / "stderr.txt");
    }
    int next[2] = {0, 0};
    for (const std::string& l : Lines(ReadFile(dir / "shared" / "Poll.Dat"))) {
        ASSERT_EQ(l.size(), 7u) << l;
        const int n = l[1] - '0';
        ASSERT_TRUE(n == 0 || n == 1) << l;
        char text[16];
        std::snprintf(text, sizeof text, "L%dR%04d", n, next[n]);
        ASSERT_EQ(l, text);
        ++next[n];
    }
    EXPECT_EQ(next[0], kEach);
    EXPECT_EQ(next[1], kEach);
}

// A poll file another program keeps locked past the wait: exit 5, the holder named, nothing asked
// of the terminal.
TEST_F(Poll, AFileHeldByAnotherProgramIsExit5NamingItAndTheRecordsStay) {
    tarvex::sim::Line& line = newLine();
    line.add('A', Model::KV450);
    queue(line, 'A', "a1\n");
    tcpLocation("Dock", "A", serve(line));
    ops::PollFile held;
    ASSERT_TRUE(held.open(local("Poll.Dat").string(), true)) << held.error();
    ASSERT_EQ(held.lock(0, ops::ThisProcess("TarvexApp", "Yard")), ops::PollFile::Lock::Taken);

    const Ran r = tarvex({"poll", "Dock"});
    EXPECT_EQ(r.exit, 5) << r.err;
    EXPECT_NE(r.err.find("is in use by TarvexApp (pid " + std::to_string(::getpid())), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("on Yard"), std::string::npos) << r.err;
    EXPECT_EQ(queued(line, 'A'), 1u);
    EXPECT_EQ(ReadFile(local("Poll.Dat")), "");
}

}  // namespace

namespace {

std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// The journal or the poll file's ledger cannot be written (a folder where the file should be, a
// file where the folder should be): the run says so once and polls on, every record written.
TEST_F(Poll, AJournalOrLedgerThatCannotBeWrittenIsSaidOnceAndPollingGoesOn) {
    const struct {
        const char* what;
        const char* folder;  // made where a file is expected
        const char* file;    // made where a folder is expected
        const char* said;
    } cases[] = {
        {"journal", "journal.log", nullptr, "the journal "},
        {"ledger", nullptr, "poll", "the poll ledger "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path state = dir / "state" / "TarvexApp";
        fs::remove_all(dir / "state");
        fs::create_directories(state);
        if (c.folder) fs::create_directories(state / c.folder);
        if (c.file) std::ofstream(state / c.file) << "not a folder\n";
        fs::remove(local("Poll.Dat"));
        tarvex::sim::Line& line = newLine();
        line.add('A', Model::KV450);
        line.add('B', Model::KV450);
        for (int i = 0; i < 300; ++i) {
            queue(line, 'A', "a" + std::to_string(i) + "\n");
            queue(line, 'B', "b" + std::to_string(i) + "\n");
        }
        config = {};
        tcpLocation("Dock", "AB", serve(line));
        const Ran r = tarvex({"poll", "Dock"});
        EXPECT_EQ(r.exit, 0) << r.err;
        EXPECT_EQ(Count(r.err, c.said), 1u) << r.err;
        EXPECT_EQ(Count(r.err, "cannot be written"), 1u) << r.err;
        EXPECT_EQ(Lines(ReadFile(local("Poll.Dat"))).size(), 600u);
        EXPECT_EQ(queued(line, 'A') + queued(line, 'B'), 0u);
        if (c.file) {
            // The History has it too, once.
            std::size_t told = 0;
            for (const auto& l : journalEntries()) told += Count(l, c.said);
            EXPECT_EQ(told, 1u);
        }
        for (const auto& e : fs::recursive_directory_iterator(dir))
            EXPECT_NE(e.path().extension(), ".new") << "left behind: " << e.path();
    }
}

}  // namespace

namespace {

// A line that loses three frames in ten each way (at a fifth, the library's own tries hide
// nearly every loss): a time-out is one pass without the rest of
// a terminal's records, not its end. Every record of every terminal is reached, each once, and
// none is called silent.
TEST_F(Poll, OnALineLosingThreeFramesInTenEveryRecordIsReachedOnce) {
    constexpr int kEach = 600;
    tarvex::sim::Line& line = newLine();
    const std::string letters = "ABC";
    for (char a : letters) {
        line.add(a, Model::KV450);
        for (int i = 0; i < kEach; ++i) queue(line, a, std::string(1, a) + std::to_string(1000 + i) + "\n");
    }
    tarvex::sim::Faults lossy;
    lossy.drop = 0.3;
    lossy.seed = 18;
    line.setFaults(lossy);
    tcpLocation("Dock", letters, serve(line));
    const Ran r = tarvex({"poll", "Dock"});
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(r.err.find("silent"), std::string::npos) << r.err;
    std::string want[3];
    for (const std::string& l : Lines(ReadFile(local("Poll.Dat")))) {
        ASSERT_EQ(l.size(), 5u) << l;
        want[l[0] - 'A'] += l.substr(1) + " ";
    }
    std::string expected;
    for (int i = 0; i < kEach; ++i) expected += std::to_string(1000 + i) + " ";
    for (int t = 0; t < 3; ++t) EXPECT_EQ(want[t], expected) << letters[t];
    for (char a : letters) EXPECT_EQ(queued(line, a), 0u) << a;
    EXPECT_GT(line.stats().dropped, 20u) << "the faults were really there";
}

}  // namespace

namespace {

// A poll file on a full disk: the run says the file could not be written, not that the terminal
// was silent, and the record stays on the terminal.
TEST_F(Poll, AFullDiskIsAFileThatCannotBeWrittenNotASilentTerminal) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    tarvex::sim::Line& line = newLine();
    line.add('A', Model::KV450);
    queue(line, 'A', "a1\n");
    tcpLocation("Dock", "A", serve(line));
    const Ran r = tarvex({"poll", "Dock", "--file", "/dev/full"});
    EXPECT_EQ(r.exit, 4) << r.err;
    EXPECT_NE(r.err.find("File write: /dev/full"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("no answer"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "Dock\tA\t0 records\tpoll file not written\n");
    EXPECT_EQ(queued(line, 'A'), 1u);
    const auto j = journalEntries();
    EXPECT_NE(std::find(j.begin(), j.end(), "tarvex\tDock\t-\tInfo\tPoll 0 records: A 0 poll file not written"), j.end());
}

}  // namespace

namespace {

// A terminal that draws a new epoch for every answer: its drain ends with the History saying so,
// exit 1, its records written at most once more than it sent them; the others are polled to
// their end.
TEST_F(Poll, AConfusedTerminalIsNamedAndEndsWithExit1WhileTheOthersArePolled) {
    tarvex::sim::Line& line = newLine();
    line.add('A', Model::KV450).newEpochEveryAnswer = true;
    line.add('B', Model::KV450);
    for (int i = 0; i < 3; ++i) queue(line, 'A', "a" + std::to_string(i) + "\n");
    queue(line, 'B', "b1\n");
    tcpLocation("Dock", "AB", serve(line));
    const Ran r = tarvex({"poll", "Dock"});
    EXPECT_EQ(r.exit, 1) << r.err;
    EXPECT_NE(r.err.find("tarvex: Dock: A: confused terminal"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("Dock\tB\t1 records\tno more records"), std::string::npos) << r.out;
    std::size_t fromA = 0;
    for (const std::string& l : Lines(ReadFile(local("Poll.Dat")))) fromA += l[0] == 'a';
    EXPECT_GE(fromA, 3u);
    EXPECT_LE(fromA, 6u) << "each record at most once more than sent";
    const auto j = journalEntries();
    EXPECT_NE(std::find(j.begin(), j.end(), std::string("tarvex\tDock\tA\tInfo\t") + ops::kConfusedText), j.end());
}

}  // namespace
