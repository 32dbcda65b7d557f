// tarvex beside the window: the poll data file it writes is the one "Polling..." writes for the
// same line, the two never hold one line at once, and both keep the same journal.
#include "cli_fixture.h"
#include "connection_fixture.h"
#include "polling_fixture.h"

#include "comm_dialog.h"
#include "location_dialog.h"
#include "startup.h"
#include "ops/config_lock.h"
#include "ops/location_lock.h"
#include "ui/line_list.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <fstream>
#include "ops/state_folder.h"

#include <unistd.h>

using tarvex::sim::Model;

namespace {

// A configuration file holding one TCP/IP location on the line served at port.
std::string WriteLocationFile(const fs::path& folder, const char* name, int port, const std::string& addresses,
                              const fs::path& directory) {
    auto block = std::make_unique<core::ConfigBlock>();
    // Zeroing the block leaves every slot but the first, and each field not set below, at zero in
    // the file. The cast to void* tells the compiler that overwriting the object byte by byte is
    // intended.
    std::memset(static_cast<void*>(block.get()), 0, sizeof *block);
    core::LocationRecord& r = block->locations[0];
    // This comes first, so that the assignments below win over whatever it puts in the record.
    core::InitNewRecord(r, directory.string() + "/");
    r.type = core::kTypeTcpIp;
    core::SetFieldText(r.name, name);
    core::SetFieldText(r.ipAddress, "127.0.0.1");
    core::SetFieldText(r.port, std::to_string(port));
    // All flags are cleared before the wanted ones are set, so exactly the letters in addresses
    // are switched on: "AC" leaves two flags at 1.
    for (auto& f : r.addressFlags) f = 0;
    for (char a : addresses) r.addressFlags[core::AddressIndexChecked(a)] = 1;
    const fs::path file = folder / "TarvexApp.cfg";
    // EXPECT and not ASSERT, because ASSERT returns without a value and this function returns a
    // string. After a failed write the path is still returned and the test goes on, marked as
    // failed.
    EXPECT_TRUE(core::WriteConfiguration(*block, file.string()));
    return file.string();
}

// Adds nothing to the fixture; it only gives these tests a suite name of their own.
class WindowAndTarvexPoll : public PollingWindow {};

// The window's file serves as the expected value: the same records are polled twice over the same
// line, first by the window and then by tarvex, and the two files are compared as a whole.
TEST_F(WindowAndTarvexPoll, TarvexWritesThePollFileByteForByteAsPollingDoes) {
    line.add('A', Model::KV450);
    line.add('C', Model::KV480);
    // The length is given because the data begins with a zero byte; built from the bare literal,
    // the string would be empty.
    const std::string binary("\0\xff\x1a\r\n", 5);
    // Polling takes the records off the terminals, so they are queued again before the second run.
    // The records differ in how they end: CR LF, a lone CR, or no line end at all.
    const auto queueAll = [&] {
        queue('A', "0001,IN\r\n");
        queue('A', "0002,OUT\r\n");
        queue('C', "C1\r");
        queue('C', binary);
        queue('C', std::string(240, 'x'));
    };
    queueAll();
    // Both runs start from a file with the same content, so a difference in how earlier content is
    // treated would show up in the comparison too.
    write(defaultFile(), "earlier\n");
    connect("AC");
    testsupport::ModalScript script;
    // Five is the number of records queued, two on A and three on C.
    script.run(Q("Poll..."), Choose{std::nullopt, true, std::nullopt}).run(Q("Polling..."), StopAtLines(5));
    ASSERT_TRUE(poll(script));
    const std::string byWindow = read(defaultFile());
    // The window has to let go of the line before tarvex runs, since a line held by one is refused
    // to the other.
    disconnect();
    // Without this check, two runs that both left their file untouched would compare as equal.
    ASSERT_NE(byWindow, "earlier\n");

    // The same records again, on the same line, into a file that begins the same way.
    const fs::path other = dir / "command-line";
    fs::create_directories(other);
    write(other / "Poll.Dat", "earlier\n");
    queueAll();
    const std::string cfg = WriteLocationFile(other, "Test line", server->port(), "AC", other);
    const clitest::Ran r = clitest::RunTarvex({"--config", cfg, "poll", "Test line"}, other);
    ASSERT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(read(other / "Poll.Dat"), byWindow);
    EXPECT_EQ(r.out, "Test line\tA\t2 records\tno more records\nTest line\tC\t3 records\tno more records\n");
}

// Gives each test a state folder of its own through XDG_STATE_HOME, so the window and tarvex meet
// in the same locks and journal there, away from those of the user or of other tests. Process id
// and test name keep parallel runs apart.
class WindowLock : public ConnectionTest {
protected:
    void SetUp() override {
        ConnectionTest::SetUp();
        state = fs::temp_directory_path() /
                ("tarvex-window-lock-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(state);
        fs::create_directories(state);
        ::setenv("XDG_STATE_HOME", state.c_str(), 1);
        line.add('A', Model::KV450);
        port = serveTcp();
        core::LocationRecord& r = location("Harbour", core::kTypeTcpIp, "A");
        core::SetFieldText(r.ipAddress, "127.0.0.1");
        core::SetFieldText(r.port, std::to_string(port));
    }
    // The base is torn down first, so the state folder is removed only after the base has
    // finished.
    void TearDown() override {
        ConnectionTest::TearDown();
        fs::remove_all(state);
    }
    std::string lockName() const { return "tcp-127.0.0.1-" + std::to_string(port); }

    fs::path state;
    int port = 0;
};

TEST_F(WindowLock, ALineHeldByTarvexIsRefusedWithTheHolderNamed) {
    // The lock is taken in the test's own process, merely under the name tarvex, which is why the
    // message is expected to carry this process's pid.
    ops::LocationLock tarvexHolds;
    ASSERT_EQ(tarvexHolds.take(ops::StateFolder(), lockName(), ops::ThisProcess("tarvex", "Harbour")),
              ops::LocationLock::Take::Taken);
    openWindow();
    testsupport::ModalScript script;
    script.press("Connect...", "OK");
    QString text;
    // The text is copied before OK is clicked, while the box is still there to be read.
    script.run("Error", [&text](QWidget* w) {
        if (auto* box = qobject_cast<QMessageBox*>(w)) text = box->text();
        testsupport::findButton(w, "OK")->click();
    });
    window->command(host::kIdConnect);
    EXPECT_TRUE(script.finish());
    EXPECT_EQ(script.unexpected(), 0);
    const QString pid = QString::number(::getpid());
    // Only the two ends of the message are compared; what stands between the pid and the closing
    // bracket is left open.
    EXPECT_TRUE(text.startsWith("Harbour is in use by tarvex (pid " + pid)) << text.toStdString();
    EXPECT_TRUE(text.endsWith(") on Harbour")) << text.toStdString();
    EXPECT_EQ(window->state.current, nullptr);
    EXPECT_EQ(link.lineOpen, 0);
    EXPECT_EQ(line.stats().connections, 0u);  // the line was never opened
}

TEST_F(WindowLock, TheWindowHoldsItsLineFromConnectToDisconnectAndJournalsIt) {
    openWindow();
    connectThroughDialog(2);
    ASSERT_NE(link.lineOpen, 0);
    const std::string cfg = WriteLocationFile(state, "Harbour", port, "A", state);
    const clitest::Ran refused = clitest::RunTarvex({"--config", cfg, "terminals", "Harbour"}, state);
    EXPECT_EQ(refused.exit, 5);
    // Searching backwards from position 0 can match only at the start, so this is a test for a
    // prefix.
    EXPECT_EQ(refused.err.rfind("tarvex: Harbour: the line is in use by TarvexApp (pid " + std::to_string(::getpid()), 0),
              0u) << refused.err;

    testsupport::ModalScript none;
    window->command(host::kIdDisconnect);
    const clitest::Ran after = clitest::RunTarvex({"--config", cfg, "terminals", "Harbour"}, state);
    EXPECT_EQ(after.exit, 0) << after.err;
    EXPECT_EQ(after.out, "A:\\\tKV450 V2.10\n");

    const auto journal = clitest::Lines(clitest::ReadFile(ops::StateFolder() / "journal.log"));
    // At least four entries are needed for the indexes below; with fewer than three, size() - 3
    // would wrap around.
    ASSERT_GE(journal.size(), 4u) << clitest::ReadFile(ops::StateFolder() / "journal.log");
    // The first 20 characters, which stand before the program's name, are skipped.
    EXPECT_EQ(journal[0].substr(20), "TarvexApp\tHarbour\t-\tSend\tConnect");
    EXPECT_EQ(journal[1].substr(20), "TarvexApp\tHarbour\t-\tRecv\t<ACK>");
    // Counted from the end, so entries left by the refused run cannot shift it.
    EXPECT_EQ(journal[journal.size() - 3].substr(20), "tarvex\tHarbour\t-\tSend\tConnect");
    EXPECT_EQ(clitest::MaskRunId(journal.back().substr(20)), "tarvex\tHarbour\t-\tInfo\tRun ID terminals: exit 0");
}

}  // namespace

// The window holds its configuration from start to end: tarvex location refuses to change the
// file meanwhile (the window would write its own copy back), naming the window.
TEST_F(WindowLock, ALocationChangeWaitsForTheWindowThatHasTheFileOpen) {
    const std::string cfg = WriteLocationFile(state, "Harbour", port, "A", state);
    const std::string before = clitest::ReadFile(cfg);
    ops::ConfigLock window;
    // Takes the window's hold on the file directly, without opening a window.
    ASSERT_TRUE(host::HoldConfiguration(window, core::ConfigPaths{cfg, {}}));
    const clitest::Ran refused =
        clitest::RunTarvex({"--config", cfg, "location", "edit", "Harbour", "--timeout", "2"}, state);
    EXPECT_EQ(refused.exit, 5) << refused.err;
    EXPECT_NE(refused.err.find(cfg + " is open in TarvexApp (pid " + std::to_string(::getpid())), std::string::npos)
        << refused.err;
    EXPECT_EQ(clitest::ReadFile(cfg), before);
    // The same command succeeds once the hold is gone, so the hold alone caused the refusal.
    window.release();
    const clitest::Ran after =
        clitest::RunTarvex({"--config", cfg, "location", "edit", "Harbour", "--timeout", "2"}, state);
    EXPECT_EQ(after.exit, 0) << after.err;
}

// What the Location and Communication dialogs show of a location: its texts, type, auto rate,
// timeout and the settings of its line.
std::vector<std::string> DialogView(core::LocationRecord record) {
    std::vector<std::string> view;
    host::LocationDialog d(record);
    for (QLineEdit* e : d.findChildren<QLineEdit*>()) view.push_back(e->text().toStdString());
    // Buttons that cannot be checked have no state to compare and are left out.
    for (QAbstractButton* b : d.findChildren<QAbstractButton*>())
        if (b->isCheckable()) view.push_back(b->text().toStdString() + (b->isChecked() ? "=on" : "=off"));
    view.push_back("timeout " + std::to_string(d.timeoutList()->selectedLine()));
    host::CommDialog c(record.comm);
    for (QComboBox* box : c.findChildren<QComboBox*>()) view.push_back(box->currentText().toStdString());
    for (QAbstractButton* b : c.findChildren<QAbstractButton*>())
        if (b->isCheckable()) view.push_back(b->text().toStdString() + (b->isChecked() ? "=on" : "=off"));
    // Read from the record itself and not from a widget.
    view.push_back(core::FieldText(record.directory).data());
    return view;
}

TEST_F(WindowLock, AnExportImportedIntoAnEmptyFileShowsTheSameInTheLocationDialogs) {
    // \xE4 is a single byte and not valid UTF-8 by itself, so the name also tests the way through
    // JSON text and back.
    core::LocationRecord& m = location("Dial \xE4", core::kTypeModem, "BC");
    core::SetFieldText(m.call, "0049 30 1234");
    m.comm = core::CommParams{'4', '2', '8', 'E', 'M', 'A', '0', '4', 'C', 12};
    core::LocationRecord& s = location("Serial", core::kTypeDirect, "A");
    s.autoRate = 1;
    core::SetFieldText(s.timeout, "4");
    const fs::path cfg = state / "TarvexApp.cfg";
    ASSERT_TRUE(core::WriteConfiguration(config, cfg.string()));
    const clitest::Ran exported = clitest::RunTarvex({"--config", cfg.string(), "location", "export"}, state);
    ASSERT_EQ(exported.exit, 0) << exported.err;
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the import reads it.
    std::ofstream(state / "sites.json") << exported.out;
    const fs::path empty = state / "empty.cfg";
    const clitest::Ran imported =
        clitest::RunTarvex({"--config", empty.string(), "location", "import", (state / "sites.json").string()}, state);
    ASSERT_EQ(imported.exit, 0) << imported.err;

    core::ConfigBlock back;
    ASSERT_TRUE(core::ReadConfiguration(back, empty.string()));
    for (const char* name : {"Harbour", "Dial \xE4", "Serial"}) {
        // Each side is searched by name, so the import may place locations in other slots than the
        // original.
        const int a = core::FindLocationByName(config, name), b = core::FindLocationByName(back, name);
        ASSERT_GE(a, 0);
        ASSERT_GE(b, 0) << name;
        EXPECT_EQ(DialogView(config.locations[a]), DialogView(back.locations[b])) << name;
    }
}
