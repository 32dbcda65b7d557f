// "Polling..." when something other than the line goes wrong: the poll data file held by another
// program, a ledger that cannot be written, a terminal that draws a new queue epoch for every
// answer. The window says so in the History and keeps the records safe, as tarvex poll does.
#include "polling_fixture.h"

#include "ops/poll.h"
#include "ops/poll_file.h"
#include "ops/state_folder.h"

#include <algorithm>

using tarvex::sim::Model;

namespace {

int CountContaining(const QStringList& lines, const QString& part) {
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const QString& l) { return l.contains(part); }));
}

}  // namespace

// Another program holds the file for its drain: after the wait the window says "File write",
// the History names the holder, and the record stays on the terminal.
TEST_F(PollingWindow, AFileHeldByAnotherProgramIsAFileWriteNamingTheHolder) {
    line.add('A', Model::KV450);
    connect("A");
    queue('A', "kept");
    ops::PollFile other;
    ASSERT_TRUE(other.open(defaultFile().string(), true)) << other.error();
    ASSERT_EQ(other.lock(0, ops::ThisProcess("tarvex", "North depot")), ops::PollFile::Lock::Taken) << other.error();
    testsupport::ModalScript script;
    script.run(Q("Poll..."), Choose{std::nullopt, true, std::nullopt});
    script.run(Q("Polling..."), [](QWidget*) {});
    script.run(Q("Error"), [](QWidget* w) {
        EXPECT_EQ(qobject_cast<QMessageBox*>(w)->text(), Q("File write"));
        testsupport::findButton(w, Q("OK"))->click();
    });
    ASSERT_TRUE(poll(script, 30000));
    const QStringList last = lastHistory(3);
    EXPECT_EQ(last.front(), Q("SPolling"));
    EXPECT_TRUE(last.at(1).startsWith(Q("Ithe poll file "))) << last.at(1).toStdString();
    EXPECT_TRUE(last.at(1).contains(Q("in use by tarvex"))) << last.at(1).toStdString();
    EXPECT_TRUE(last.at(1).contains(Q("North depot"))) << last.at(1).toStdString();
    EXPECT_EQ(last.back(), Q("R<STOPPED>"));
    other.close();
    EXPECT_EQ(read(defaultFile()), "");
    disconnect();
    EXPECT_EQ(queued('A'), std::vector<std::string>{"kept"});
}

// The ledgers' folder is a file: the History says once that the ledger cannot be written, and
// polling goes on with every record in the file.
TEST_F(PollingWindow, ALedgerThatCannotBeWrittenIsSaidOnceAndPollingGoesOn) {
    const fs::path folder = ops::StateFolder() / "poll";
    const fs::path aside = ops::StateFolder() / "poll.aside";
    std::error_code ec;
    fs::remove_all(aside, ec);
    if (fs::exists(folder)) fs::rename(folder, aside);
    fs::create_directories(folder.parent_path());
    write(folder, "not a folder");
    struct Restore {
        fs::path folder, aside;
        ~Restore() {
            std::error_code e;
            fs::remove_all(folder, e);
            if (fs::exists(aside, e)) fs::rename(aside, folder, e);
        }
    } restore{folder, aside};

    line.add('A', Model::KV450);
    line.add('B', Model::KV450);
    connect("AB");
    queue('A', "a1\r\n");
    queue('A', "a2\r\n");
    queue('B', "b1\r\n");
    testsupport::ModalScript script;
    script.run(Q("Poll..."), Choose{std::nullopt, true, std::nullopt}).run(Q("Polling..."), StopWhen([](host::PollingDialog* d) {
        return d->records()->count() >= 3 && d->passes().completedPasses() >= 2;
    }));
    ASSERT_TRUE(poll(script));
    EXPECT_EQ(read(defaultFile()), "a1\r\na2\r\nb1\r\n");
    const QStringList h = history();
    EXPECT_EQ(CountContaining(h, Q("Ithe poll ledger ")), 1) << h.join(Q(" | ")).toStdString();
    EXPECT_EQ(h.last(), Q("R<STOPPED>"));
}

// A terminal with a new epoch in every answer: its drain ends, the History names it once, its
// records are written at most once more than it sent them, and the other terminal is polled.
TEST_F(PollingWindow, AConfusedTerminalIsNamedOnceAndItsRecordsAreNotMultiplied) {
    line.add('A', Model::KV450).newEpochEveryAnswer = true;
    line.add('B', Model::KV450);
    connect("AB");
    for (int i = 0; i < 3; ++i) queue('A', "a" + std::to_string(i) + "\n");
    queue('B', "b1\n");
    const QString confused = Q("IA: ") + QString::fromLatin1(ops::kConfusedText);
    testsupport::ModalScript script;
    script.run(Q("Poll..."), Choose{std::nullopt, true, std::nullopt}).run(Q("Polling..."), StopWhen([&](host::PollingDialog* d) {
        return history().contains(confused) && d->passes().completedPasses() >= 6;
    }));
    ASSERT_TRUE(poll(script));
    EXPECT_EQ(history().count(confused), 1);
    const std::string file = read(defaultFile());
    const auto fromA = std::count(file.begin(), file.end(), 'a');
    EXPECT_GE(fromA, 3);
    EXPECT_LE(fromA, 6) << "each record at most once more than sent:\n" << file;
    EXPECT_NE(file.find("b1\n"), std::string::npos) << file;
}
