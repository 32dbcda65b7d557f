// Every command of tarvex against a simulated line over TCP: what it prints, what it leaves on
// the terminals and in local files, its exit code, and the journal lines it writes.
#include "cli_fixture.h"

#include "ops/location_lock.h"
#include "ops/state_folder.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <thread>

using tarvex::sim::Model;
using namespace clitest;

namespace {

class TcpLine : public TarvexCli {
protected:
    void SetUp() override {
        TarvexCli::SetUp();
        line.add('A', Model::KV410);
        line.add('B', Model::KV450).putFile("EMPLOYEE.TXT", std::string_view("0001,ANNA\r\n0002,JON\r\n"));
        line.add('C', Model::KV480).putFile("LOG.DAT", std::string_view("busy"), true);
        port = serve(line);
        tcpLocation("North depot", "ABC", port);
    }

    std::string fileOn(char a, const std::string& name) {
        std::string data = "<none>";
        line.inspect(a, [&](const tarvex::sim::Terminal& t) {
            if (t.hasFile(name)) {
                const auto& bytes = const_cast<tarvex::sim::Terminal&>(t).file(name)->data;
                data.assign(bytes.begin(), bytes.end());
            }
        });
        return data;
    }

    tarvex::sim::Line line;
    int port = 0;
};

TEST_F(TcpLine, LocationsListsNameTypeLineAndAddresses) {
    location("Back office", core::kTypeModem, "0").comm.port = 3;
    core::SetFieldText(config.locations[1].call, "5551234");
    const Ran r = tarvex({"locations"});
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(r.out, "North depot\tTCP/IP\t127.0.0.1:" + std::to_string(port) +
                         "\tABC\nBack office\tModem\tCOM3 dial 5551234\t0\n");
}

TEST_F(TcpLine, TerminalsAndListShowWhatTheRefreshShows) {
    const Ran t = tarvex({"terminals", "North depot"});
    EXPECT_EQ(t.exit, 0) << t.err;
    EXPECT_EQ(t.out, "A:\\\tKV410 V1.20\nB:\\\tKV450 V2.10\nC:\\\tKV480 V1.05\n");
    const Ran l = tarvex({"list", "North depot", "C"});
    EXPECT_EQ(l.exit, 0) << l.err;
    EXPECT_EQ(l.out, "C:\\\tKV480 V1.05\nC:\\LOG.DAT\t<USE>\t4\n");
    const Ran j = tarvex({"--json", "list", "North depot", "B"});
    const auto lines = Lines(j.out);
    ASSERT_EQ(lines.size(), 2u) << j.out;
    const auto file = nlohmann::json::parse(lines[1]);
    EXPECT_EQ(file["name"], "EMPLOYEE.TXT");
    EXPECT_EQ(file["size"], 21);
    EXPECT_EQ(file["inUse"], false);
    EXPECT_EQ(file["address"], "B");
}

TEST_F(TcpLine, GetPutAndDeleteMoveTheFileAndRecordTheWindowsHistoryLines) {
    const Ran g = tarvex({"get", "North depot", "B:EMPLOYEE.TXT"});
    ASSERT_EQ(g.exit, 0) << g.err;
    EXPECT_EQ(ReadFile(local("EMPLOYEE.TXT")), "0001,ANNA\r\n0002,JON\r\n");
    // No progress bar: stderr is no terminal here.
    EXPECT_EQ(g.err, "");

    const fs::path src = dir / "NEW.TXT";
    std::ofstream(src, std::ios::binary) << std::string(1000, 'x') << std::string("\0\xff", 2);
    const Ran p = tarvex({"put", "North depot", src.string(), "C:COPY.TXT"});
    ASSERT_EQ(p.exit, 0) << p.err;
    EXPECT_EQ(fileOn('C', "COPY.TXT"), ReadFile(src));
    EXPECT_EQ(p.out, src.string() + " -> C:\\COPY.TXT (1002 bytes)\n");

    const Ran d = tarvex({"delete", "North depot", "C:\\COPY.TXT"});
    ASSERT_EQ(d.exit, 0) << d.err;
    EXPECT_EQ(fileOn('C', "COPY.TXT"), "<none>");

    const std::vector<std::string> expected = {
        "tarvex\tNorth depot\t-\tSend\tConnect",  "tarvex\tNorth depot\t-\tRecv\t<ACK>",
        "tarvex\tNorth depot\tB\tSend\tUpLoad B:\\EMPLOYEE.TXT", "tarvex\tNorth depot\tB\tRecv\t<ACK>",
        "tarvex\tNorth depot\t-\tInfo\tRun ID get: exit 0",
        "tarvex\tNorth depot\t-\tSend\tConnect",  "tarvex\tNorth depot\t-\tRecv\t<ACK>",
        "tarvex\tNorth depot\tC\tSend\tDnLoad C:\\COPY.TXT", "tarvex\tNorth depot\tC\tRecv\t<ACK>",
        "tarvex\tNorth depot\t-\tInfo\tRun ID put: exit 0",
        "tarvex\tNorth depot\t-\tSend\tConnect",  "tarvex\tNorth depot\t-\tRecv\t<ACK>",
        "tarvex\tNorth depot\tC\tSend\tDelete C:\\COPY.TXT", "tarvex\tNorth depot\tC\tRecv\t<ACK>",
        "tarvex\tNorth depot\t-\tInfo\tRun ID delete: exit 0",
    };
    EXPECT_EQ(journalEntries(), expected);
}

TEST_F(TcpLine, ExistingFilesAreKeptUnlessForced) {
    std::ofstream(local("EMPLOYEE.TXT")) << "mine";
    const Ran kept = tarvex({"get", "North depot", "B:EMPLOYEE.TXT"});
    EXPECT_EQ(kept.exit, 4);
    EXPECT_EQ(ReadFile(local("EMPLOYEE.TXT")), "mine");
    const Ran forced = tarvex({"get", "North depot", "B:EMPLOYEE.TXT", "--force"});
    EXPECT_EQ(forced.exit, 0) << forced.err;
    EXPECT_EQ(ReadFile(local("EMPLOYEE.TXT")), "0001,ANNA\r\n0002,JON\r\n");

    const fs::path src = dir / "EMPLOYEE.TXT";
    std::ofstream(src) << "new";
    const Ran refused = tarvex({"put", "North depot", src.string(), "B"});
    EXPECT_EQ(refused.exit, 1);
    EXPECT_NE(refused.err.find("B:\\EMPLOYEE.TXT exists"), std::string::npos) << refused.err;
    EXPECT_EQ(fileOn('B', "EMPLOYEE.TXT"), "0001,ANNA\r\n0002,JON\r\n");
    EXPECT_EQ(tarvex({"put", "North depot", src.string(), "B", "--force"}).exit, 0);
    EXPECT_EQ(fileOn('B', "EMPLOYEE.TXT"), "new");
}

TEST_F(TcpLine, ClockRunAndResetReachTheChosenTerminals) {
    const Ran k = tarvex({"clock", "North depot", "--address", "B", "--time", "20240229235958"});
    ASSERT_EQ(k.exit, 0) << k.err;
    std::string clockB, clockC;
    line.inspect('B', [&](const tarvex::sim::Terminal& t) { clockB = t.clock(); });
    line.inspect('C', [&](const tarvex::sim::Terminal& t) { clockC = t.clock(); });
    EXPECT_EQ(clockB.substr(0, 12), "202402292359");
    EXPECT_NE(clockC.substr(0, 8), "20240229");

    line.edit('B', [](tarvex::sim::Terminal& t) { t.putFile("CLOCK.EXE", std::string_view("x")); });
    const Ran u = tarvex({"run", "North depot", "B", "CLOCK.EXE"});
    EXPECT_EQ(u.exit, 0) << u.err;
    std::vector<std::string> runs;
    line.inspect('B', [&](const tarvex::sim::Terminal& t) { runs = t.runs; });
    EXPECT_EQ(runs, std::vector<std::string>{"CLOCK"});

    const Ran s = tarvex({"reset", "North depot", "--all"});
    EXPECT_EQ(s.exit, 0) << s.err;
    for (char a : std::string("ABC")) {
        int resets = 0;
        line.inspect(a, [&](const tarvex::sim::Terminal& t) { resets = t.resets; });
        EXPECT_EQ(resets, 1) << a;
    }
    EXPECT_EQ(Lines(s.out), (std::vector<std::string>{"A: reset", "B: reset", "C: reset"}));
}

// Bad input: each case names the location, the address and the reason, with its exit code,
// and leaves the line untouched.
TEST_F(TcpLine, BadInputIsRefusedWithItsExitCodeAndReason) {
    std::ofstream(dir / "SRC.TXT") << "x";
    const std::string src = (dir / "SRC.TXT").string();
    const struct {
        std::vector<std::string> args;
        int exit;
        std::string message;
    } cases[] = {
        {{"list", "South depot"}, 2, "tarvex: South depot: unknown location"},
        {{"list", "north depot"}, 2, "unknown location"},  // names are case-sensitive
        {{"get", "North depot", "Z:EMPLOYEE.TXT"}, 2, "tarvex: North depot: bad address 'Z'"},
        {{"get", "North depot", "D:EMPLOYEE.TXT"}, 2, "address D is not in use at this location (in use: ABC)"},
        {{"get", "North depot", "B:..\\..\\x"}, 2, "unsafe file name '..\\..\\x'"},
        {{"get", "North depot", "B:a/b"}, 2, "unsafe file name 'a/b'"},
        {{"get", "North depot", "B:"}, 2, "no file name after 'B:'"},
        {{"get", "North depot", "B:MISSING.TXT"}, 1, "tarvex: North depot: B: B:\\MISSING.TXT not found: <NO>"},
        {{"put", "North depot", (dir / "nothing").string(), "B"}, 4,
         "tarvex: North depot: B: File read: " + (dir / "nothing").string() + " (no such file)\n"},
        {{"put", "North depot", dir.string(), "B:X.TXT"}, 4, "File read: " + dir.string() + " (a folder, not a file)\n"},
        {{"put", "North depot", src, "C:LOG.DAT", "--force"}, 1, "tarvex: North depot: C: C:\\LOG.DAT is in <USE>"},
        {{"put", "North depot", src, "A"}, 1, "tarvex: North depot: A: Not supported"},
        {{"run", "North depot", "A", "Terminal"}, 1, "A: Not supported"},
        {{"delete", "North depot", "B:NONE.TXT"}, 1, "B:\\NONE.TXT not deleted: <NO>"},
        {{"clock", "North depot", "--time", "20230229120000"}, 2, "bad time '20230229120000'"},
        {{"clock", "North depot", "--time", "2024"}, 2, "bad time"},
        {{"reset", "North depot"}, 2, "give an address or --all"},
        {{"poll", "North depot", "--address", "B", "--all"}, 2, "not both"},
        {{"poll", "North depot", "--file", (dir / "no" / "such" / "P.DAT").string()}, 4, "File create: "},
        {{"frobnicate"}, 2, "tarvex: unknown command 'frobnicate'"},
        {{"list", "North depot", "--bogus"}, 2, "tarvex: unknown option '--bogus'\nusage: tarvex list"},
        {{"get", "North depot"}, 2, "file is required"},
    };
    for (const auto& c : cases) {
        const Ran r = tarvex(c.args);
        EXPECT_EQ(r.exit, c.exit) << c.args[0] << " " << (c.args.size() > 1 ? c.args.back() : "") << "\n" << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_FALSE(r.err.empty()) << c.args[0];
    }
    EXPECT_EQ(fileOn('C', "LOG.DAT"), "busy");
    EXPECT_EQ(fileOn('A', "SRC.TXT"), "<none>");
}

TEST_F(TcpLine, ALineThatIsDownIsNotReached) {
    servers.front()->stop();
    const Ran r = tarvex({"terminals", "North depot"});
    EXPECT_EQ(r.exit, 3);
    // The reason the system gave, as the window shows it.
    EXPECT_EQ(r.err, "tarvex: North depot: line 127.0.0.1:" + std::to_string(port) +
                         " not reached: connect: Connection refused\n");
    const Ran j = tarvex({"--json", "terminals", "North depot"});
    const auto o = nlohmann::json::parse(Lines(j.out).at(0));
    EXPECT_EQ(o["type"], "error");
    EXPECT_EQ(o["exit"], 3);
    EXPECT_EQ(o["location"], "North depot");
    EXPECT_EQ(o["error"], "line 127.0.0.1:" + std::to_string(port) + " not reached: connect: Connection refused");
    // Each failed run is in the journal with its reason and its exit code.
    const std::vector<std::string> expected = {
        "tarvex\tNorth depot\t-\tInfo\tline 127.0.0.1:" + std::to_string(port) + " not reached: connect: Connection refused",
        "tarvex\tNorth depot\t-\tInfo\tRun ID terminals: exit 3",
    };
    EXPECT_EQ(journalEntries(), (std::vector<std::string>{expected[0], expected[1], expected[0], expected[1]}));
}

TEST_F(TcpLine, ASilentTerminalFailsTheCommandAndTheOthersStillAnswer) {
    line.edit('B', [](tarvex::sim::Terminal& t) { t.silent = true; });
    const Ran r = tarvex({"terminals", "North depot"});
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(r.out, "A:\\\tKV410 V1.20\nC:\\\tKV480 V1.05\n");
    EXPECT_EQ(r.err, "tarvex: North depot: B: no answer to the version request <TIMEOUT>\n");
    // The silent terminal leaves its <TIMEOUT> in the History and its failure in the journal.
    const auto j = journalEntries();
    EXPECT_NE(std::find(j.begin(), j.end(), "tarvex\tNorth depot\tB\tRecv\t<TIMEOUT>"), j.end());
    EXPECT_NE(std::find(j.begin(), j.end(), "tarvex\tNorth depot\tB\tInfo\tno answer to the version request <TIMEOUT>"),
              j.end());
    EXPECT_EQ(j.back(), "tarvex\tNorth depot\t-\tInfo\tRun ID terminals: exit 1");

    // A copy from it as well.
    const Ran g = tarvex({"get", "North depot", "B:EMPLOYEE.TXT", (dir / "got.txt").string()});
    EXPECT_EQ(g.exit, 1) << g.err;
    EXPECT_NE(g.err.find("<TIMEOUT>"), std::string::npos) << g.err;
    EXPECT_FALSE(fs::exists(dir / "got.txt"));
    const auto after = journalEntries();
    EXPECT_GT(std::count(after.begin(), after.end(), "tarvex\tNorth depot\tB\tRecv\t<TIMEOUT>"),
              std::count(j.begin(), j.end(), "tarvex\tNorth depot\tB\tRecv\t<TIMEOUT>"));
    EXPECT_EQ(after.back(), "tarvex\tNorth depot\t-\tInfo\tRun ID get: exit 1");
}

TEST_F(TcpLine, ALineHeldByTheWindowIsRefusedNamingTheHolder) {
    ops::LocationLock window;
    ASSERT_EQ(window.take(ops::StateFolder(), "tcp-127.0.0.1-" + std::to_string(port),
                          ops::ThisProcess("TarvexApp", "North depot")),
              ops::LocationLock::Take::Taken);
    const Ran r = tarvex({"poll", "North depot"});
    EXPECT_EQ(r.exit, 5);
    EXPECT_EQ(r.err.rfind("tarvex: North depot: the line is in use by TarvexApp (pid " + std::to_string(::getpid()), 0),
              0u) << r.err;
    EXPECT_NE(r.err.find(") on North depot"), std::string::npos);
    EXPECT_FALSE(fs::exists(local("Poll.Dat")));  // refused before anything was opened
    // Another spelling of the same line is the same line.
    tcpLocation("Same line", "A", port);
    core::SetFieldText(config.locations[core::FindLocationByName(config, "Same line")].ipAddress, "localhost");
    core::SetFieldText(config.locations[core::FindLocationByName(config, "Same line")].port, "0" + std::to_string(port));
    EXPECT_EQ(tarvex({"terminals", "Same line"}).exit, 5);
    window.release();
    EXPECT_EQ(tarvex({"poll", "North depot"}).exit, 0);
}

TEST_F(TcpLine, QuietPrintsNothingVerboseAddsTheHistoryOnStderr) {
    const Ran q = tarvex({"--quiet", "reset", "North depot", "B"});
    EXPECT_EQ(q.exit, 0);
    EXPECT_EQ(q.out, "");
    EXPECT_EQ(q.err, "");
    const Ran v = tarvex({"reset", "North depot", "B", "--verbose"});
    EXPECT_EQ(v.out, "B: reset\n");
    EXPECT_EQ(MaskRunId(v.err), "Send North depot - Connect\nRecv North depot - <ACK>\nSend North depot B Reset B\n"
                                "Recv North depot B <ACK>\nInfo North depot - Run ID reset: exit 0\n");
}

TEST_F(TcpLine, HelpAndVersionEndWell) {
    const Ran h = tarvex({"poll", "--help"});
    EXPECT_EQ(h.exit, 0);
    EXPECT_NE(h.out.find("--all-locations"), std::string::npos);
    EXPECT_NE(h.out.find("5  the line is in use"), std::string::npos);
    const Ran v = RunTarvex({"--version"}, dir);
    EXPECT_EQ(v.exit, 0);
    EXPECT_EQ(v.out.rfind("tarvex ", 0), 0u);
}

TEST_F(TcpLine, AMissingConfigurationIsALocalFileErrorNamingTheFile) {
    const Ran r = RunTarvex({"--config", (dir / "none.cfg").string(), "locations"}, dir);
    EXPECT_EQ(r.exit, 4);
    EXPECT_NE(r.err.find((dir / "none.cfg").string() + ": no configuration file"), std::string::npos) << r.err;
}

}  // namespace

namespace {

// What an operator of an unattended line reaches for: tries again for a line that is not
// there yet, an overall deadline, the last run of each location, a type on every JSON object.
TEST_F(TcpLine, RetriesWaitForALineThatComesBack) {
    // A port nobody serves yet; the line comes up while tarvex waits between its tries.
    tarvex::sim::Line& later = newLine();
    later.add('A', Model::KV450);
    int free = 0;
    {
        tarvex::sim::Server probe(later);
        free = probe.startTcp(0);
        probe.stop();
    }
    ASSERT_GT(free, 0);
    tcpLocation("Later", "A", free);
    const Ran down = tarvex({"--retries", "2", "--retry-wait", "0.2", "terminals", "Later"});
    EXPECT_EQ(down.exit, 3);
    EXPECT_EQ(std::count(down.err.begin(), down.err.end(), '\n'), 5) << "three failures, two notes of a try: " << down.err;
    EXPECT_NE(down.err.find("tarvex: Line not reached (exit 3): try 3 of 3 in 0.2 s"), std::string::npos) << down.err;
    auto j = journalEntries();
    EXPECT_EQ(j.back(), "tarvex\tLater\t-\tInfo\tRun ID terminals: exit 3");
    EXPECT_EQ(std::count(j.begin(), j.end(), "tarvex\tLater\t-\tInfo\tLine not reached (exit 3): try 2 of 3 in 0.2 s"), 1);

    std::unique_ptr<tarvex::sim::Server> server;
    std::thread starter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        server = std::make_unique<tarvex::sim::Server>(later);
        server->startTcp(static_cast<uint16_t>(free));
    });
    const Ran up = tarvex({"--retries", "10", "--retry-wait", "0.3", "terminals", "Later"});
    starter.join();
    if (server) server->stop();
    EXPECT_EQ(up.exit, 0) << up.err;
    EXPECT_EQ(up.out, "A:\\\tKV450 V2.10\n");
    j = journalEntries();
    EXPECT_EQ(j.back(), "tarvex\tLater\t-\tInfo\tRun ID terminals: exit 0") << "the run's code is the last try's";
}

TEST_F(TcpLine, ADeadlineEndsTheRunAsAStopDoes) {
    line.edit('B', [](tarvex::sim::Terminal& t) { t.silent = true; });
    core::SetFieldText(config.locations[0].timeout, "5");
    const auto start = std::chrono::steady_clock::now();
    const Ran r = tarvex({"--deadline", "1", "poll", "North depot"});
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(r.exit, 6) << r.err;
    EXPECT_NE(r.err.find("tarvex: the --deadline of 1 s passed"), std::string::npos) << r.err;
    EXPECT_LT(took, std::chrono::seconds(15)) << "not every silent answer waited out";
}

TEST_F(TcpLine, LastShowsTheLastRunOfEachLocationAndEveryJsonObjectHasAType) {
    tarvex::sim::Line& other = newLine();
    other.add('A', Model::KV450);
    const int otherPort = serve(other);
    tcpLocation("South", "A", otherPort);
    EXPECT_EQ(tarvex({"reset", "North depot", "B"}).exit, 0);
    EXPECT_EQ(tarvex({"terminals", "South"}).exit, 0);
    line.edit('B', [](tarvex::sim::Terminal& t) { t.silent = true; });
    EXPECT_EQ(tarvex({"terminals", "North depot"}).exit, 1);

    const Ran last = tarvex({"last"});
    ASSERT_EQ(last.exit, 0) << last.err;
    const auto lines = Lines(last.out);
    ASSERT_EQ(lines.size(), 2u) << last.out;
    EXPECT_NE(lines[0].find("North depot\t"), std::string::npos);
    EXPECT_NE(lines[0].find("\tterminals\texit 1\t"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("\tterminals\texit 0\t"), std::string::npos) << lines[1];
    const Ran one = tarvex({"--json", "status", "South"});
    ASSERT_EQ(one.exit, 0) << one.err;
    const auto o = nlohmann::json::parse(Lines(one.out).at(0));
    EXPECT_EQ(o["type"], "last");
    EXPECT_EQ(o["location"], "South");
    EXPECT_EQ(o["exit"], 0);
    EXPECT_EQ(o["command"], "terminals");

    // Every object a command prints says what it is.
    line.edit('B', [](tarvex::sim::Terminal& t) { t.silent = false; });
    for (const auto& [args, type] : std::vector<std::pair<std::vector<std::string>, std::string>>{
             {{"--json", "locations"}, "location"},
             {{"--json", "terminals", "South"}, "terminal"},
             {{"--json", "reset", "South", "A"}, "reset"},
             {{"--json", "clock", "South"}, "clock"},
         }) {
        const Ran r = tarvex(args);
        for (const auto& l : Lines(r.out)) EXPECT_EQ(nlohmann::json::parse(l)["type"], type) << l;
    }
}

}  // namespace
