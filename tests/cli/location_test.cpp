// tarvex location, ports and port-map as a user runs them: the configuration file they leave is
// the one the window reads; a refused value leaves the file as it was; a window holding the file
// makes a change wait for it to close.
#include "cli_fixture.h"

#include "core/location_rules.h"
#include "ops/config_lock.h"
#include "ops/location_json.h"

namespace {

using clitest::Ran;
using clitest::RunTarvex;
namespace fs = std::filesystem;

// Runs the tarvex program against configuration files in the test's scratch folder and checks its
// exit code, its output and what is left on disk. Most tests go through run(), which names the
// file, then read(), which loads it with the core reader, then find(), which points into the
// loaded block. Where a refused command must leave no trace, the raw bytes of the file are
// compared before and after. The later tests fill the fixture's own records or simulated terminals
// instead, and the last one works on the port map, which needs no configuration file.
class LocationCli : public clitest::TarvexCli {
protected:
    std::string cfg() const { return (dir / "TarvexApp.cfg").string(); }
    // The arguments are taken by value because --config goes in front of them. A caller's table
    // row stays as it was, so c.args[2] in a failure message is still the third word the row was
    // given.
    Ran run(std::vector<std::string> args, const std::string& file = {}) {
        args.insert(args.begin(), {"--config", file.empty() ? cfg() : file});
        return RunTarvex(args, dir);
    }
    // EXPECT is used because an ASSERT cannot return from a function that yields a value. After a
    // failed read the caller still gets a block, with the failure already recorded.
    std::unique_ptr<core::ConfigBlock> read(const std::string& file = {}) {
        auto block = std::make_unique<core::ConfigBlock>();
        EXPECT_TRUE(core::ReadConfiguration(*block, file.empty() ? cfg() : file));
        return block;
    }
    // The pointer leads into the block passed in and dies with it. Assigning a new read() to that
    // block's owner invalidates records found earlier, so look them up again.
    const core::LocationRecord* find(const core::ConfigBlock& b, const char* name) {
        const int i = core::FindLocationByName(b, name);
        return i < 0 ? nullptr : &b.locations[i];
    }
};

TEST_F(LocationCli, AddEditRemoveWriteWhatTheDialogsWouldStore) {
    // The folder is given without a closing slash; the check on directory below expects the stored
    // text to have one.
    const std::string folder = (dir / "local").string();
    Ran r = run({"location", "add", "North", "--tcp", "10.1.2.3:3005", "--addresses", "A,C,0", "--folder", folder,
                 "--timeout", "3"});
    ASSERT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(r.out, "added North (in " + cfg() + ")\n");
    r = run({"location", "add", "Dial-up", "--modem", "COM4", "--number", "5551234", "--rate", "2400", "--parity",
             "even", "--stop-bits", "2"});
    ASSERT_EQ(r.exit, 0) << r.err;
    // The literal is split because c is a hex digit: unsplit, the escape would run on into
    // "ckerei". The name goes in as the two UTF-8 bytes C3 A4 and is looked up below as the single
    // byte E4.
    r = run({"location", "add", "B\xC3\xA4" "ckerei", "--serial", "com2", "--auto-rate"});
    ASSERT_EQ(r.exit, 0) << r.err;

    auto b = read();
    const core::LocationRecord* n = find(*b, "North");
    ASSERT_TRUE(n);
    EXPECT_EQ(n->type, core::kTypeTcpIp);
    EXPECT_EQ(core::FieldText(n->ipAddress), "10.1.2.3");
    EXPECT_EQ(core::FieldText(n->port), "3005");
    EXPECT_EQ(core::FieldText(n->timeout), "3");
    EXPECT_EQ(core::FieldText(n->directory), folder + "/");
    EXPECT_EQ(n->nameLock, 0);  // made by New
    // A,C,0 must set flags 0, 2 and 25 and leave the other 29 clear. The digit 0 sits where Z
    // would fall if letters ran on, and Z is refused as an address in the next test.
    for (int i = 0; i < 32; ++i) EXPECT_EQ(n->addressFlags[i] != 0, i == 0 || i == 2 || i == 25) << i;
    // What no option names keeps the values of a new record.
    EXPECT_EQ(core::FieldText(n->init), "ATE1V1X4Q0&C1&D2 S7=255 S0=0");
    const core::LocationRecord* m = find(*b, "Dial-up");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->type, core::kTypeModem);
    EXPECT_EQ(core::FieldText(m->call), "5551234");
    EXPECT_EQ(m->comm.port, 4);
    // Rate, parity and stop bits are stored as character codes: 2400 becomes '5', even becomes 'E'
    // and 2 becomes the character '2'. The port beside them is a plain number, so COM4 is 4.
    EXPECT_EQ(m->comm.baud, '5');
    EXPECT_EQ(m->comm.parity, 'E');
    EXPECT_EQ(m->comm.stopBits, '2');
    const core::LocationRecord* d = find(*b, "B\xE4" "ckerei");  // stored single-byte
    ASSERT_TRUE(d);
    EXPECT_EQ(d->type, core::kTypeDirect);
    EXPECT_EQ(d->comm.port, 2);
    EXPECT_EQ(d->autoRate, 1);

    // show gives the export's object of the location, in text one field per line.
    const Ran shown = run({"--json", "location", "show", "North"});
    ASSERT_EQ(shown.exit, 0) << shown.err;
    const nlohmann::json o = nlohmann::json::parse(shown.out);
    EXPECT_EQ(o["type"], "location");
    // n points into the block read before show ran, so this also holds the program's output
    // against the record as it lies in the file.
    EXPECT_EQ(o["record"], ops::LocationToJson(*n));
    EXPECT_NE(run({"location", "show", "North"}).out.find("host\t10.1.2.3\n"), std::string::npos);

    // North is made the current location through the core writer, so that removing it later, under
    // its new name South, has a current index to clear.
    b->currentIndex = core::FindLocationByName(*b, "North");
    ASSERT_TRUE(core::WriteConfiguration(*b, cfg()));
    r = run({"location", "edit", "North", "--rename", "South", "--no-auto-rate", "--timeout", "5"});
    ASSERT_EQ(r.exit, 0) << r.err;
    b = read();
    ASSERT_FALSE(find(*b, "North"));
    // Stops the test here if the rename failed, since the next lines use the result of find()
    // without a null check.
    ASSERT_TRUE(find(*b, "South"));
    EXPECT_EQ(find(*b, "South")->nameLock, 1);  // as Edit leaves it
    EXPECT_EQ(core::FieldText(find(*b, "South")->timeout), "5");
    EXPECT_EQ(core::FieldText(find(*b, "South")->ipAddress), "10.1.2.3");

    r = run({"location", "remove", "South"});
    ASSERT_EQ(r.exit, 0) << r.err;
    b = read();
    EXPECT_FALSE(find(*b, "South"));
    // The current location went, as Delete leaves it (a read makes the -1 a 0 again).
    std::int32_t current = 0;
    // The index is the first four bytes of the file. They are copied raw because the reader would
    // hide the -1, and current starts at 0 so that -1 can only come from the file.
    std::memcpy(&current, clitest::ReadFile(cfg()).data(), sizeof current);
    EXPECT_EQ(current, -1);
    EXPECT_TRUE(find(*b, "Dial-up"));
}

TEST_F(LocationCli, ABadValueGetsTheDialogsReasonExitTwoAndNothingIsWritten) {
    ASSERT_EQ(run({"location", "add", "North", "--tcp", "10.1.2.3:3005"}).exit, 0);
    // The cases share this one snapshot. A case that wrote something would fail its own comparison
    // and those after it.
    const std::string before = clitest::ReadFile(cfg());
    struct Case {
        std::vector<std::string> args;
        // A part of the message is enough; it is searched for anywhere in the error output.
        const char* says;
    } cases[] = {
        {{"location", "add", "North", "--serial", "COM2"}, core::kNameExistsText},
        {{"location", "add", "X", "--modem", "COM1"}, "Call is empty: a Modem location needs it"},
        {{"location", "add", "X", "--tcp", "10.0.0.1:"}, "Port is empty"},
        {{"location", "add", "X", "--tcp", "10.0.0.1"}, "HOST:PORT"},
        {{"location", "add", "X", "--tcp", "10.0.0.1:99999"}, "Port is a number from 1 to 65535"},
        {{"location", "add", "X", "--tcp", "10.0.0.1:0"}, "Port is a number from 1 to 65535"},
        {{"location", "add", "X", "--tcp", "10.0.0.1:abc"}, "Port is a number from 1 to 65535"},
        {{"location", "edit", "North", "--tcp", "10.0.0.1:65536"}, "Port is a number from 1 to 65535"},
        {{"location", "add", "X", "--serial", "COM129"}, "COM1 to COM128"},
        {{"location", "add", "X", "--rate", "115200"}, "Baud is one of"},
        {{"location", "add", "X", "--parity", "mark"}, "Parity is none, odd or even"},
        {{"location", "add", "X", "--stop-bits", "3"}, "StopBits is 1 or 2"},
        {{"location", "add", "X", "--timeout", "6"}, "Timeout is 1 to 5"},
        {{"location", "add", "X", "--addresses", "A,Z"}, "'Z' is no address"},
        {{"location", "add", "X", "--addresses", ""}, "at least one address"},
        {{"location", "add", "X", "--folder", "/no/such/folder"}, "is no directory"},
        {{"location", "add", std::string(48, 'n')}, "at most 47"},
        {{"location", "add", "5 \xE2\x82\xAC"}, "U+20AC"},
        {{"location", "edit", "Nowhere", "--timeout", "2"}, "unknown location"},
        {{"location", "edit", "North", "--rename", "North2", "--timeout", "0"}, "Timeout is 1 to 5"},
        {{"location", "remove", "north"}, "unknown location"},
    };
    // Several rows sit just past a limit: port 65536, COM129, a name of 48 characters. The euro
    // sign fails as a character the name cannot hold. The edit to North2 pairs a good rename with
    // a bad time-out, so a half-applied edit would show in the file. Removing "north" shows that
    // case counts in names.
    for (const Case& c : cases) {
        const Ran r = run(c.args);
        EXPECT_EQ(r.exit, 2) << c.args[2] << " " << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(clitest::ReadFile(cfg()), before) << r.err;
    }
    // A second name for an existing one is refused on rename as well.
    ASSERT_EQ(run({"location", "add", "South", "--tcp", "10.1.2.4:3005"}).exit, 0);
    // The file has changed since the snapshot because South was added, so only the exit code and
    // the reason are checked here.
    const Ran r = run({"location", "edit", "South", "--rename", "North"});
    EXPECT_EQ(r.exit, 2);
    EXPECT_NE(r.err.find(core::kNameExistsText), std::string::npos);
}

TEST_F(LocationCli, ExportThenImportIntoAnEmptyConfigurationGivesTheSameLocations) {
    // Every kind of location, gaps in the table, and bytes no dialog edits.
    location("Gap", core::kTypeDirect, "A");
    core::LocationRecord& t = tcpLocation("North depot", "ABY06", 3010, "4");
    t.nameLock = 1;
    core::LocationRecord& m = location("Dial \xE4", core::kTypeModem, "C");
    core::SetFieldText(m.call, "0049 30 1234");
    // The ten values all differ, so a field that the export drops or swaps with another shows up
    // in the byte comparison at the end.
    m.comm = core::CommParams{'A', '2', 'x', 'O', 'y', 'B', 'z', '9', '!', 77};
    core::LocationRecord& s = location("Serial", core::kTypeDirect, "A");
    s.autoRate = 1;
    // Emptying the name frees slot 0 and leaves the others in slots 1 to 3, so index 2 below means
    // the modem location.
    core::SetFieldText(config.locations[0].name, "");  // a free slot before them
    config.currentIndex = 2;
    ASSERT_TRUE(core::WriteConfiguration(config, cfg()));

    const Ran exported = run({"location", "export"});
    ASSERT_EQ(exported.exit, 0) << exported.err;
    const fs::path file = dir / "locations.json";
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before the import reads it.
    std::ofstream(file) << exported.out;
    const std::string empty = (dir / "empty.cfg").string();
    const Ran dry = run({"location", "import", file.string(), "--dry-run"}, empty);
    ASSERT_EQ(dry.exit, 0) << dry.err;
    EXPECT_EQ(dry.out, "would add North depot\nwould add Dial \xC3\xA4\nwould add Serial\n");
    // The target did not exist before the dry run, so its absence shows that nothing was written,
    // not even an empty configuration.
    EXPECT_FALSE(fs::exists(empty));
    const Ran imported = run({"location", "import", file.string()}, empty);
    ASSERT_EQ(imported.exit, 0) << imported.err;

    // Read back by the window's reader: the same locations, field for field.
    const auto back = read(empty);
    for (int i = 0; i < 32; ++i) {
        const core::LocationRecord& original = config.locations[i];
        if (core::FieldText(original.name).empty()) continue;
        // Records are matched by name, as the import may place them in other slots than the
        // original table with its gap.
        const int j = core::FindLocationByName(*back, core::FieldText(original.name));
        ASSERT_GE(j, 0) << core::FieldText(original.name);
        EXPECT_TRUE(ops::SameLocation(original, back->locations[j])) << core::FieldText(original.name);
        EXPECT_EQ(std::memcmp(&original.comm, &back->locations[j].comm, sizeof original.comm), 0);
    }
    // The current location is compared by name for the same reason: index 2 in the source need not
    // be index 2 after the import.
    EXPECT_EQ(core::FieldText(back->locations[back->currentIndex].name), "Dial \xE4");
    // The same file again changes nothing.
    const Ran again = run({"location", "import", file.string()}, empty);
    EXPECT_EQ(again.out, "unchanged North depot\nunchanged Dial \xC3\xA4\nunchanged Serial\n");
}

TEST_F(LocationCli, AnImportThatARuleRefusesTakesNothing) {
    ASSERT_EQ(run({"location", "add", "Keep", "--tcp", "10.0.0.1:1"}).exit, 0);
    const std::string before = clitest::ReadFile(cfg());
    struct Case {
        const char* json;
        const char* says;
    } cases[] = {
        {R"({"format":"tarvex-locations","version":1,"locations":[{"name":"A","type":"tcp","host":"h","port":"1"},
             {"name":"B","type":"modem"}]})", "B: Call is empty"},
        {R"({"format":"tarvex-locations","version":1,"locations":[{"name":"A","type":"serial"}]})", "\"type\""},
        {R"({"format":"tarvex-locations","version":1,"locations":[{"name":"A","colour":"red"}]})", "unknown field"},
        {R"({"format":"tarvex-locations","version":1,"locations":[{"name":"A"},{"name":"A"}]})", "twice"},
        {R"({"format":"tarvex-locations","version":2,"locations":[]})", "version"},
        {R"({"locations":[]})", "not a locations file"},
        {R"([1,2)", "not JSON"},
    };
    // The first case matters most: A is valid and B is not, so an import that stored records as it
    // went would leave A behind. The byte comparison catches that.
    for (const Case& c : cases) {
        const fs::path file = dir / "bad.json";
        std::ofstream(file) << c.json;
        const Ran r = run({"location", "import", file.string()});
        EXPECT_EQ(r.exit, 2) << c.json;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(clitest::ReadFile(cfg()), before);
    }
}

TEST_F(LocationCli, AChangeIsRefusedWhileAWindowHasTheFileOpen) {
    ASSERT_EQ(run({"location", "add", "North", "--tcp", "10.0.0.1:1"}).exit, 0);
    const std::string before = clitest::ReadFile(cfg());
    ops::ConfigLock window;
    // This test process takes the lock under the name TarvexApp, which is why the refusal must
    // show that name with the pid from getpid().
    ASSERT_EQ(window.take(cfg(), ops::ThisProcess("TarvexApp", "")), ops::LocationLock::Take::Taken);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"location", "add", "South", "--serial", "COM1"},
          std::vector<std::string>{"location", "remove", "North"}}) {
        const Ran r = run(args);
        EXPECT_EQ(r.exit, 5) << r.err;
        EXPECT_NE(r.err.find("TarvexApp (pid " + std::to_string(::getpid())), std::string::npos) << r.err;
        EXPECT_EQ(clitest::ReadFile(cfg()), before);
    }
    // Reading is no change: show and export still answer.
    EXPECT_EQ(run({"location", "show", "North"}).exit, 0);
    window.release();
    // The same removal was refused with exit 5 above. Its success now shows that the lock alone
    // stood in the way.
    EXPECT_EQ(run({"location", "remove", "North"}).exit, 0);
}

TEST_F(LocationCli, WithoutAConfigurationTheFileNamedIsTheOneThatWouldBeMade) {
    // Neither the file nor its folder exists. Listing must fail with exit 4, while the add below
    // has to create both.
    const std::string missing = (dir / "none" / "TarvexApp.cfg").string();
    const Ran r = run({"locations"}, missing);
    EXPECT_EQ(r.exit, 4);
    EXPECT_NE(r.err.find(missing + ": no configuration file"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("tarvex location add"), std::string::npos) << r.err;
    const Ran added = run({"location", "add", "First", "--tcp", "10.0.0.1:1"}, missing);
    EXPECT_EQ(added.exit, 0) << added.err;
    // The file is the whole configuration block, so its size is fixed and does not depend on how
    // many locations are in use.
    EXPECT_EQ(fs::file_size(missing), sizeof(core::ConfigBlock));
}

TEST_F(LocationCli, ADamagedTypeIsRefusedNamingTheLocationWithoutOpeningALine) {
    // Type 7 is none of the TCP/IP, modem and direct kinds. It is put straight into the fixture's
    // record, as add offers no way to store it.
    location("Broken", 7, "A");
    const Ran r = tarvex({"terminals", "Broken"});
    EXPECT_EQ(r.exit, 2) << r.err;
    EXPECT_NE(r.err.find("tarvex: Broken: damaged location: its type is 7"), std::string::npos) << r.err;
    EXPECT_TRUE(journal().empty());
}

TEST_F(LocationCli, NamesFromTheTerminalAreEscapedInTextAndInTheJournal) {
    tarvex::sim::Line& line = newLine();
    tarvex::sim::Terminal& terminal = line.add('A', tarvex::sim::Model::KV450);
    // Printed raw, this name would break into two lines, the second looking like a listing entry
    // of its own. Escaped, the line break becomes \n and the name's own backslash is doubled, so
    // the entry reads A:\EVIL\nA:\\FORGED on one line.
    terminal.putFile("EVIL\nA:\\FORGED", std::string_view("x"));
    terminal.putFile("\x1b]0;pwned\aTAB\tX", std::string_view("y"));
    tcpLocation("Depot\x1b[2J", "A", serve(line));
    const Ran r = tarvex({"list", "Depot\x1b[2J"});
    ASSERT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("A:\\EVIL\\nA:\\\\FORGED\t"), std::string::npos) << r.out;
    // Escape shows as \033, bell as \a and the tab inside the name as \t. The real tab that ends
    // the match is the column separator, so a name cannot add a column.
    EXPECT_NE(r.out.find("A:\\\\033]0;pwned\\aTAB\\tX\t"), std::string::npos) << r.out;
    for (const std::string& l : clitest::Lines(r.out)) EXPECT_EQ(l.rfind("A:\\FORGED", 0), std::string::npos);
    for (const std::string& l : journal()) EXPECT_EQ(l.find('\x1b'), std::string::npos) << l;
}

TEST_F(LocationCli, PortMapIsShownAndSetInTheUsersMap) {
    ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    // XDG_CONFIG_HOME now points into the scratch folder, so the map looked up and changed is the
    // one made here.
    fs::create_directories(dir / "config" / "TarvexApp");
    // The user's map names COM7 already, so the change goes there and not beside the library.
    std::ofstream(dir / "config" / "TarvexApp" / "TarvexDll.ini") << "[Ports]\nCOM7=/dev/ttyS3\n";
    Ran r = RunTarvex({"port-map", "COM7"}, dir);
    ASSERT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(r.out, "COM7\t/dev/ttyS3\tuser map\n");
    const fs::path device = dir / "adapter";
    std::ofstream(device) << "";
    // The port is spelt COM7, com7 and 7 in the three calls, and all must reach the same entry.
    // The device is an ordinary empty file made just above.
    r = RunTarvex({"port-map", "com7", device.string()}, dir);
    ASSERT_EQ(r.exit, 0) << r.err;
    r = RunTarvex({"--json", "port-map", "7"}, dir);
    EXPECT_NE(r.out.find("\"device\":\"" + device.string() + "\""), std::string::npos) << r.out;
    // Port numbers start at 1, so COM0 is refused even with a well-formed device path.
    EXPECT_EQ(RunTarvex({"port-map", "COM0", "/dev/ttyS0"}, dir).exit, 2);
    ::unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
