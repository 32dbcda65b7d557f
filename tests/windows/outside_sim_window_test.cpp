// The window program against a simulator in another process, as an operator's PC meets a line:
// a connect through the Connect dialog, the refresh, a copy each way and a poll. The line is
// the demo line of a tarvex-sim that scripts/windows-checks starts on Linux and names in
// TARVEX_TEST_SIM (host:port); without it the case is skipped (CTest runs no simulator).
#include "connection.h"
#include "core/address.h"
#include "core/config_block.h"
#include "main_window.h"
#include "modal_script.h"
#include "poll_dialog.h"
#include "polling_dialog.h"
#include "tarvex.h"
#include "ui/line_list.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>

namespace {

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class OutsideSimulator : public ::testing::Test {
protected:
    void SetUp() override {
        const char* sim = std::getenv("TARVEX_TEST_SIM");
        if (!sim || !*sim) GTEST_SKIP() << "TARVEX_TEST_SIM names no simulator (scripts/windows-checks starts one)";
        const std::string address(sim);
        const auto colon = address.rfind(':');
        ASSERT_NE(colon, std::string::npos) << address;
        ASSERT_TRUE(local.isValid());
        folder = QDir::toNativeSeparators(local.path() + QLatin1Char('/')).toStdString();
        ASSERT_NE(Tarvex_Init(&link), 0);
        const int i = core::NewLocation(config, folder.c_str());
        core::LocationRecord& r = config.locations[i];
        core::SetFieldText(r.name, "Linux line");
        r.type = core::kTypeTcpIp;
        core::SetFieldText(r.ipAddress, address.substr(0, colon));
        core::SetFieldText(r.port, address.substr(colon + 1));
        core::SetFieldText(r.timeout, "1");
        for (int a = 0; a < 32; ++a) r.addressFlags[a] = 0;
        for (char a : std::string("ABCDE")) r.addressFlags[core::AddressIndexChecked(a)] = 1;
        config.currentIndex = i;
        host::MainWindowTiming timing;
        timing.refreshStartWaitMs = 50;  // long enough for the script to see each refresh window
        window = std::make_unique<host::MainWindow>(config, link, nullptr, timing);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void TearDown() override {
        window.reset();
        if (link.lineOpen) Tarvex_Disconnect(&link);
        Tarvex_Done(&link);
    }

    ui::LineList* terminal() { return window->terminalList(); }
    void select(ui::LineList* list, const QString& prefix) {
        const int i = list->findPrefix(prefix);
        ASSERT_GE(i, 0) << prefix.toStdString() << " in " << list->lines().join('|').toStdString();
        list->setSelectedLine(i);
    }
    // Runs one command whose windows the script answers; every step used, nothing unexpected.
    void command(int id, testsupport::ModalScript& script, int timeoutMs = 20000) {
        window->command(id);
        EXPECT_TRUE(script.finish(timeoutMs));
        EXPECT_EQ(script.unexpected(), 0);
    }

    QTemporaryDir local;
    std::string folder;
    TarvexContext link{};
    core::ConfigBlock config{};
    std::unique_ptr<host::MainWindow> window;
};

void LetItRun(QWidget*) {}

TEST_F(OutsideSimulator, ConnectRefreshCopyEachWayAndPoll) {
    {  // Connect: the dialog's OK, then the refreshes of both lists.
        testsupport::ModalScript script;
        script.press("Connect...", "OK").run("Refresh...", LetItRun).run("Refresh...", LetItRun);
        command(host::kIdConnect, script);
    }
    ASSERT_TRUE(window->state.connected);
    EXPECT_EQ(window->windowTitle(), "Linux line");
    const QStringList lines = terminal()->lines();
    for (const char* header : {"A:\\\rKV410 V1.20", "B:\\\rKV450 V2.10", "C:\\\rKV480 V1.05", "D:\\\rHN700 V3.02",
                               "E:\\\rHN800 V1.00"})
        EXPECT_TRUE(lines.contains(QString::fromLatin1(header))) << header << " in " << lines.join('|').toStdString();
    EXPECT_TRUE(lines.contains("B:\\EMPLOYEE.TXT\v46")) << lines.join('|').toStdString();

    {  // Terminal to PC: B's employee list, byte for byte.
        select(terminal(), "B:\\EMPLOYEE.TXT\v");
        testsupport::ModalScript script;
        script.run("Uploading...", LetItRun);
        command(host::kIdUpload, script);
        EXPECT_EQ(Read(folder + "EMPLOYEE.TXT"), "0001,ANNA MEYER\r\n0002,JON BERG\r\n0003,LI WANG\r\n");
    }
    // PC to terminal, then back again under another local name: the bytes went over the line.
    std::string data(300, '\0');
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 + 1);
    std::ofstream(folder + "NEW.DAT", std::ios::binary) << data;
    window->command(host::kIdRefreshLocal);
    {
        select(window->localList(), "NEW.DAT\t");
        select(terminal(), "C:\\\r");
        testsupport::ModalScript script;
        script.run("Downloading...", LetItRun);
        command(host::kIdDownload, script);
        EXPECT_TRUE(terminal()->lines().contains("C:\\NEW.DAT\v300")) << terminal()->lines().join('|').toStdString();
    }
    ASSERT_TRUE(QFile::remove(QString::fromStdString(folder + "NEW.DAT")));
    window->command(host::kIdRefreshLocal);
    {
        testsupport::ModalScript refresh;  // the terminal's own listing holds the copy
        refresh.run("Refresh...", LetItRun);
        command(host::kIdRefreshTerminal, refresh);
    }
    {
        select(terminal(), "C:\\NEW.DAT\v");
        testsupport::ModalScript script;
        script.run("Uploading...", LetItRun);
        command(host::kIdUpload, script);
        EXPECT_EQ(Read(folder + "NEW.DAT"), data);
    }

    // Poll: every terminal's records, each once, into the proposed poll data file.
    {
        testsupport::ModalScript script;
        script.run("Poll...", [](QWidget* w) {
            auto* d = qobject_cast<host::PollDialog*>(w);
            ASSERT_NE(d, nullptr);
            d->controlAs<QRadioButton>(host::PollDialog::IdAll)->click();
            d->controlAs<QRadioButton>(host::PollDialog::IdOverwrite)->click();
            testsupport::findButton(w, "OK")->click();
        });
        script.run("Polling...", [](QWidget* w) {
            auto* d = qobject_cast<host::PollingDialog*>(w);
            ASSERT_NE(d, nullptr);
            ASSERT_TRUE(testsupport::waitFor([&] { return d->passes().completedPasses() >= 1; }, 60000));
            testsupport::findButton(w, "Stop")->click();
        });
        command(host::kIdPolling, script, 90000);
    }
    std::map<char, int> records;
    std::istringstream poll(Read(folder + "Poll.Dat"));
    for (std::string record; std::getline(poll, record);) ++records[record.empty() ? '?' : record[0]];
    // The demo line's queues: 12 at A, 25 at B, 8 at C, 5 at D, none at E.
    EXPECT_EQ(records, (std::map<char, int>{{'A', 12}, {'B', 25}, {'C', 8}, {'D', 5}}));
}

}  // namespace
