// tarvex on a serial line and through a modem: the simulated line on a pseudo-terminal, mapped
// to a COM number in the ports file beside the link library the program loads.
#include "cli_fixture.h"

#include "core/platform.h"
#include "ports_file.h"
#include "tarvex/sim/pty_front.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <thread>

using tarvex::sim::Model;
using namespace clitest;

namespace {

class SerialLine : public TarvexCli {
protected:
    void SetUp() override {
        TarvexCli::SetUp();
        line.add('A', Model::KV450).putFile("DATA.TXT", std::string_view("serial data\r\n"));
        line.add('C', Model::KV480);
        line.edit('A', [](tarvex::sim::Terminal& t) { t.queueRecord(std::string_view("0001,IN\r\n")); });
    }
    void TearDown() override {
        if (front) front->stop();
        TarvexCli::TearDown();
    }

    // Serves the line on a pseudo-terminal (behind a modem when asked) and makes a location of
    // that type on the COM number that reaches it.
    void serve(std::uint8_t type) {
        options.modem = type == core::kTypeModem;
        options.modemOptions.dialTime = std::chrono::milliseconds(200);
        front = std::make_unique<tarvex::sim::PtyFront>(line, options);
        std::string error;
        ASSERT_TRUE(front->start(&error)) << error;
        ports = std::make_unique<PortsFileEntry>(front->slavePath());
        ASSERT_NE(ports->number(), 0);
        core::LocationRecord& r = location("Yard", type, "AC");
        r.comm.port = static_cast<std::uint8_t>(ports->number());
        core::SetFieldText(r.call, "5551234");
        // A quick hang-up: the init string shortens the modem's escape guard time (S12, in
        // fiftieths of a second) below the hang-up text's half-second pauses.
        core::SetFieldText(r.init, "ATE1V1X4Q0&C1&D2 S7=255 S0=0 S12=5");
        core::SetFieldText(r.hangup, "~+++~ATH0");
    }

    tarvex::sim::Line line;
    tarvex::sim::PtyOptions options;
    std::unique_ptr<tarvex::sim::PtyFront> front;
    std::unique_ptr<PortsFileEntry> ports;
};

TEST_F(SerialLine, EveryCommandWorksOnADirectLine) {
    serve(core::kTypeDirect);
    const Ran t = tarvex({"terminals", "Yard"});
    ASSERT_EQ(t.exit, 0) << t.err;
    EXPECT_EQ(t.out, "A:\\\tKV450 V2.10\nC:\\\tKV480 V1.05\n");

    const Ran l = tarvex({"list", "Yard", "A"});
    EXPECT_EQ(l.out, "A:\\\tKV450 V2.10\nA:\\DATA.TXT\t\t13\n");

    ASSERT_EQ(tarvex({"get", "Yard", "A:DATA.TXT"}).exit, 0);
    EXPECT_EQ(ReadFile(local("DATA.TXT")), "serial data\r\n");
    ASSERT_EQ(tarvex({"put", "Yard", local("DATA.TXT").string(), "C:COPY.TXT"}).exit, 0);
    std::string copy;
    line.inspect('C', [&](const tarvex::sim::Terminal& term) {
        if (term.hasFile("COPY.TXT")) {
            const auto& d = const_cast<tarvex::sim::Terminal&>(term).file("COPY.TXT")->data;
            copy.assign(d.begin(), d.end());
        }
    });
    EXPECT_EQ(copy, "serial data\r\n");
    EXPECT_EQ(tarvex({"delete", "Yard", "C:COPY.TXT"}).exit, 0);

    const Ran p = tarvex({"poll", "Yard"});
    ASSERT_EQ(p.exit, 0) << p.err;
    EXPECT_EQ(p.out, "Yard\tA\t1 records\tno more records\nYard\tC\t0 records\tno more records\n");
    EXPECT_EQ(ReadFile(local("Poll.Dat")), "0001,IN\r\n");

    EXPECT_EQ(tarvex({"clock", "Yard", "--address", "C", "--time", "20250101000000"}).exit, 0);
    std::string clock;
    line.inspect('C', [&](const tarvex::sim::Terminal& term) { clock = term.clock(); });
    EXPECT_EQ(clock.substr(0, 8), "20250101");
    EXPECT_EQ(tarvex({"reset", "Yard", "A"}).exit, 0);
    line.edit('A', [](tarvex::sim::Terminal& term) { term.putFile("TOOL.EXE", std::string_view("x")); });
    EXPECT_EQ(tarvex({"run", "Yard", "A", "TOOL.EXE"}).exit, 0);
    std::vector<std::string> runs;
    int resets = 0;
    line.inspect('A', [&](const tarvex::sim::Terminal& term) { runs = term.runs, resets = term.resets; });
    EXPECT_EQ(runs, std::vector<std::string>{"TOOL"});
    EXPECT_EQ(resets, 1);
}

TEST_F(SerialLine, TheModemIsDialledForTheCommandAndHungUpAfter) {
    serve(core::kTypeModem);
    const Ran t = tarvex({"--verbose", "terminals", "Yard"});
    ASSERT_EQ(t.exit, 0) << t.err;
    EXPECT_EQ(t.out, "A:\\\tKV450 V2.10\nC:\\\tKV480 V1.05\n");
    EXPECT_NE(t.err.find("Yard: ATDT5551234"), std::string::npos) << t.err;  // the modem's dialogue
    // A second command dials again: the first one hung up.
    const Ran p = tarvex({"poll", "Yard", "--address", "A"});
    ASSERT_EQ(p.exit, 0) << p.err;
    EXPECT_EQ(ReadFile(local("Poll.Dat")), "0001,IN\r\n");
}

TEST_F(SerialLine, DirectLinesOnDifferentPortsArePolledSideBySide) {
    serve(core::kTypeDirect);
    tarvex::sim::Line other;
    other.add('B', Model::KV410);
    other.edit('B', [](tarvex::sim::Terminal& t) {
        t.queueRecord(std::string_view("0002,OUT\r\n"));
        t.queueRecord(std::string_view("0003,IN\r\n"));
    });
    tarvex::sim::PtyFront otherFront(other, {});
    std::string error;
    ASSERT_TRUE(otherFront.start(&error)) << error;
    PortsFileEntry otherPort(otherFront.slavePath());
    ASSERT_NE(otherPort.number(), 0);
    fs::create_directories(dir / "gate");
    location("Gate", core::kTypeDirect, "B", dir / "gate").comm.port = static_cast<std::uint8_t>(otherPort.number());
    // A third location on Yard's port, with a folder of its own: it shares Yard's line.
    fs::create_directories(dir / "again");
    location("Yard again", core::kTypeDirect, "A", dir / "again").comm.port =
        static_cast<std::uint8_t>(ports->number());

    const Ran r = tarvex({"poll", "--all-locations", "--locations", "Yard,Gate"});
    ASSERT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(ReadFile(local("Poll.Dat")), "0001,IN\r\n");
    EXPECT_EQ(ReadFile(dir / "gate" / "Poll.Dat"), "0002,OUT\r\n0003,IN\r\n");
    EXPECT_EQ(Lines(r.out).back(), "polled 2 locations, 2 reached, 3 records, 0 with failures");

    // Yard again waits for Yard's line instead of being refused.
    line.edit('A', [](tarvex::sim::Terminal& t) { t.queueRecord(std::string_view("0004,OUT\r\n")); });
    const Ran shared = tarvex({"poll", "--all-locations"});
    ASSERT_EQ(shared.exit, 0) << shared.err;
    EXPECT_EQ(Lines(shared.out).back(), "polled 3 locations, 3 reached, 1 records, 0 with failures");
    EXPECT_EQ(ReadFile(local("Poll.Dat")) + ReadFile(dir / "again" / "Poll.Dat"), "0001,IN\r\n0004,OUT\r\n");
    otherFront.stop();
}

TEST_F(SerialLine, ABusyNumberOrAMissingPortIsALineNotReached) {
    options.modemOptions.busyNumbers = {"5551234"};
    serve(core::kTypeModem);
    const Ran busy = tarvex({"terminals", "Yard"});
    EXPECT_EQ(busy.exit, 3);
    EXPECT_NE(busy.err.find("tarvex: Yard: the modem did not reach COM"), std::string::npos) << busy.err;
    EXPECT_NE(busy.err.find("the number was busy (BUSY)"), std::string::npos) << busy.err;

    location("Nowhere", core::kTypeDirect, "A").comm.port = 99;  // no device behind COM99
    const Ran missing = tarvex({"terminals", "Nowhere"});
    EXPECT_EQ(missing.exit, 3);
    EXPECT_NE(missing.err.find("tarvex: Nowhere: line COM99 not reached"), std::string::npos) << missing.err;
}

TEST_F(SerialLine, AnUnansweredCallIsNoCarrierNotBusy) {
    options.modemOptions.unansweredNumbers = {"5551234"};
    serve(core::kTypeModem);
    const Ran r = tarvex({"terminals", "Yard"});
    EXPECT_EQ(r.exit, 3);
    EXPECT_NE(r.err.find("(NO CARRIER)"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("BUSY"), std::string::npos) << r.err;
}

TEST_F(SerialLine, APortMapDeviceThatIsNoSerialDeviceIsRefusedByName) {
    fs::create_directories(dir / "folder");
    std::ofstream(dir / "plain") << "not a port";
    const struct {
        std::string device;
        std::string says;
    } cases[] = {
        {(dir / "plain").string(), "is a regular file, not a serial device"},
        {(dir / "folder").string(), "is a folder, not a serial device"},
        {"/dev/null", "is the null device, not a serial device"},
    };
    for (const auto& c : cases) {
        PortsFileEntry entry(c.device);
        ASSERT_NE(entry.number(), 0);
        config = {};
        location("Mapped", core::kTypeDirect, "A").comm.port = static_cast<std::uint8_t>(entry.number());
        const Ran r = tarvex({"terminals", "Mapped"});
        EXPECT_EQ(r.exit, 3) << c.device;
        EXPECT_NE(r.err.find(c.device + ": " + c.says), std::string::npos) << r.err;
        EXPECT_EQ(ReadFile(dir / "plain"), "not a port") << "nothing written to it";
    }
}

}  // namespace

namespace {

// The window's reasons for a port that cannot be opened, on stderr, in --json and in the
// journal; a port this user may not open gets the group remedy. (A read-only kernel file
// refuses writing even to the superuser, as a device of another group refuses a user.)
TEST_F(SerialLine, APortThatCannotBeOpenedSaysWhyAndTheRemedy) {
    const struct {
        std::string device;
        std::string reason;
        bool remedy;
    } cases[] = {
        // Named after this process: the line's lock is the machine's.
        {"/dev/tarvex-no-such-port-" + std::to_string(core::ProcessId()), "No such file or directory", false},
        {"/sys/kernel/notes", "Permission denied", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.device);
        if (!fs::exists(c.device) && c.remedy) GTEST_SKIP() << "no " << c.device << " here";
        PortsFileEntry entry(c.device);
        ASSERT_NE(entry.number(), 0);
        config = {};
        location("Bench", core::kTypeDirect, "A").comm.port = static_cast<std::uint8_t>(entry.number());
        const std::string com = "COM" + std::to_string(entry.number());

        // The kernel file is the same for every suite on this machine, and so is its line's lock:
        // another suite trying it at this moment holds it for a moment (exit 5). Try again then.
        const auto run = [&](const std::vector<std::string>& args) {
            Ran r = tarvex(args);
            for (int again = 0; again < 100 && r.exit == 5; ++again) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                r = tarvex(args);
            }
            return r;
        };
        const Ran r = run({"terminals", "Bench"});
        EXPECT_EQ(r.exit, 3);
        const auto lines = Lines(r.err);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0].rfind("tarvex: Bench: line " + com + " not reached", 0), 0u) << r.err;
        EXPECT_NE(lines[0].find(c.reason), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("dialout") != std::string::npos, c.remedy) << r.err;
        if (c.remedy) {
            ASSERT_EQ(lines.size(), 2u) << "the remedy on a line of its own: " << r.err;
            EXPECT_NE(lines[1].find("sudo adduser $USER dialout"), std::string::npos) << r.err;
        }

        const Ran j = run({"--json", "terminals", "Bench"});
        const auto o = nlohmann::json::parse(Lines(j.out).at(0));
        EXPECT_EQ(o["type"], "error");
        EXPECT_EQ(o["exit"], 3);
        EXPECT_NE(o["error"].get<std::string>().find(c.reason), std::string::npos) << o.dump();
        EXPECT_EQ(o.contains("remedy"), c.remedy) << o.dump();

        const auto journal = journalEntries();
        EXPECT_NE(std::find_if(journal.begin(), journal.end(),
                               [&](const std::string& l) {
                                   return l.rfind("tarvex\tBench\t-\tInfo\tline " + com + " not reached", 0) == 0 &&
                                          l.find(c.reason) != std::string::npos;
                               }),
                  journal.end())
            << "the failure and its reason are in the journal";
    }
}

}  // namespace
