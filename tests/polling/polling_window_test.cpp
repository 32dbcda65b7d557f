// "Polling..." in the main window against a simulated line: the choices of "Poll...", the
// passes of "Polling...", the poll data file and the History lines the command leaves.
#include "polling_fixture.h"
#include "paint_counter.h"

#include <QDir>
#include <QFileDialog>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include "ui/line_call.h"
#include "ui/list_routines.h"

#include <csignal>
#include <cstdio>
#ifndef _WIN32
#include <sys/resource.h>
#endif

using tarvex::sim::Model;

namespace {

QString Native(const fs::path& p) { return QString::fromStdString(p.string()); }

}  // namespace

TEST_F(PollingWindow, AllPollsAThenCAndKeepsTheRecordsInArrivalOrder) {
    line.add('A', Model::KV450);
    line.add('C', Model::KV480);
    const std::string binary("\0\xff\x1a\r", 4);
    connect("AC");
    queue('A', "0001,IN\r\n");
    queue('A', "0002,OUT\r\n");
    queue('C', "C1\r");
    queue('C', binary);
    testsupport::ModalScript script;
    script.run(Q("Poll..."), Choose{std::nullopt, true, std::nullopt}).run(Q("Polling..."), StopAtLines(4));
    ASSERT_TRUE(poll(script));

    EXPECT_EQ(read(defaultFile()), "0001,IN\r\n0002,OUT\r\nC1\r" + binary);
    EXPECT_EQ(lastHistory(2), (QStringList{Q("SPolling"), Q("R<STOPPED>")}));
    disconnect();  // the last acknowledgement reaches the terminal as the line closes
    EXPECT_TRUE(queued('A').empty());
    EXPECT_TRUE(queued('C').empty());
}

TEST_F(PollingWindow, ListLinesCarryTheLetterAndTheRecordAsText) {
    line.add('A', Model::KV450);
    line.add('C', Model::KV480);
    connect("AC");
    queue('C', "c1");
    queue('A', std::string("a\0b\r\n", 5));
    QStringList lines;
    testsupport::ModalScript script;
    script.run(Q("Poll..."), Choose{std::nullopt, true, std::nullopt})
        .run(Q("Polling..."), StopWhen([&](host::PollingDialog* d) {
            lines = d->records()->lines();
            return lines.size() >= 2;
        }));
    ASSERT_TRUE(poll(script));
    // A comes first in the pass although C's record was queued first.
    EXPECT_EQ(lines, (QStringList{QString::fromLatin1("A: a\0b\r\n", 8), Q("C: c1")}));
}

TEST_F(PollingWindow, CurrentPollsOnlyTheSelectedAddress) {
    line.add('A', Model::KV450);
    line.add('C', Model::KV480);
    connect("AC");
    queue('A', "a1");
    queue('C', "c1");
    queue('C', "c2");
    select('C');
    QStringList lines;
    testsupport::ModalScript script;
    script.run(Q("Poll..."), [](QWidget* w) {
        auto* d = qobject_cast<host::PollDialog*>(w);
        EXPECT_TRUE(d->controlAs<QRadioButton>(host::PollDialog::IdCurrent)->isChecked());
        EXPECT_TRUE(d->controlAs<QRadioButton>(host::PollDialog::IdAppend)->isChecked());
        testsupport::findButton(w, Q("OK"))->click();
    });
    script.run(Q("Polling..."), StopWhen([&](host::PollingDialog* d) {
        lines = d->records()->lines();
        return d->passes().completedPasses() >= 3;
    }));
    ASSERT_TRUE(poll(script));
    EXPECT_EQ(lines, (QStringList{Q("C: c1"), Q("C: c2")}));
    EXPECT_EQ(read(defaultFile()), "c1c2");
    disconnect();
    EXPECT_EQ(queued('A'), std::vector<std::string>{"a1"});
}

TEST_F(PollingWindow, EightSilentPassesEndPollingWithTimeout) {
    line.add('A', Model::KV450).silent = true;
    connect("A", "0.05");  // nothing answers: each pass is the time-out alone
    testsupport::ModalScript script;
    script.run(Q("Poll..."), Choose{}).run(Q("Polling..."), [&](QWidget* w) {
        host::PollingDialog* d = AsPolling(w);
        EXPECT_TRUE(window->isMinimized());
        EXPECT_GT(window->state.busy, 0);  // the keep-alive probe stays away while polling runs
        ASSERT_TRUE(testsupport::waitFor([&] { return !d->isVisible(); }, 15000));
        EXPECT_EQ(d->passes().silentPasses(), 8);
        EXPECT_EQ(d->passes().completedPasses(), 8);
        EXPECT_EQ(d->records()->count(), 0);
    });
    ASSERT_TRUE(poll(script, 20000));
    EXPECT_FALSE(window->isMinimized());
    EXPECT_EQ(window->state.busy, 0);
    EXPECT_EQ(lastHistory(2), (QStringList{Q("SPolling"), Q("R<TIMEOUT>")}));
    EXPECT_TRUE(fs::exists(defaultFile()));
}

TEST_F(PollingWindow, AnEndOfRecordsInEveryPassKeepsPollingGoing) {
    line.add('A', Model::KV450).silent = true;
    line.add('C', Model::KV480);  // no records: answers "<EOT>"
    connect("AC", "0.1");
    testsupport::ModalScript script;
    script.run(Q("Poll..."), Choose{std::nullopt, true, std::nullopt})
        .run(Q("Polling..."), StopWhen([](host::PollingDialog* d) {
            return d->passes().completedPasses() >= 10 && d->passes().silentPasses() == 0;
        }, 15000));
    ASSERT_TRUE(poll(script, 20000));
    EXPECT_EQ(history().last(), Q("R<STOPPED>"));
}

TEST_F(PollingWindow, AppendKeepsTheFileOverwriteEmptiesIt) {
    line.add('A', Model::KV450);
    connect("A");
    const struct {
        bool append;
        std::string expected;
    } cases[] = {{true, "old\r\nnew"}, {false, "new"}};
    for (const auto& c : cases) {
        write(defaultFile(), "old\r\n");
        queue('A', "new");
        testsupport::ModalScript script;
        script.run(Q("Poll..."), Choose{std::nullopt, std::nullopt, c.append})
            .run(Q("Polling..."), StopAtLines(1));
        ASSERT_TRUE(poll(script));
        EXPECT_EQ(read(defaultFile()), c.expected) << (c.append ? "append" : "overwrite");
    }
}

TEST_F(PollingWindow, TheNameProposedIsTheDirectoryAndPollDatThenTheLastOneChosen) {
    line.add('A', Model::KV450);
    connect("A");
    const fs::path chosen = dir / "Chosen.dat";
    // The chooser and its message box open inside the handler of "Poll...": each nested window
    // is answered by a script of its own, started just before the click that opens it.
    const auto choose = [&](QWidget* w) {
        auto* chooser = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(chooser, nullptr);
        EXPECT_EQ(chooser->nameFilters(), QStringList{Q("Poll Data File(*.dat)")});
        EXPECT_EQ(chooser->acceptMode(), QFileDialog::AcceptSave);
        // It starts from the stored name, not from what was typed.
        EXPECT_EQ(chooser->directory().absolutePath(), QDir::fromNativeSeparators(Native(dir)));
        // Typed as a user types a path into the name field.
        auto* typed = chooser->findChild<QLineEdit*>(Q("fileNameEdit"));
        ASSERT_NE(typed, nullptr);
        typed->setText(Native(dir / "missing" / "x.dat"));
        {
            testsupport::ModalScript refusal;
            refusal.press(Q("Save Poll Data File..."), Q("OK"));
            static_cast<QDialog*>(chooser)->accept();  // refused: the folder does not exist
        }
        EXPECT_TRUE(chooser->isVisible());
        typed->setText(Native(chosen));
        static_cast<QDialog*>(chooser)->accept();
    };
    {
        testsupport::ModalScript script;
        script.run(Q("Poll..."), [&](QWidget* w) {
            auto* d = qobject_cast<host::PollDialog*>(w);
            EXPECT_EQ(d->nameEdit()->text(), Native(defaultFile()));
            d->nameEdit()->setText(Q("typed, not stored"));
            {
                testsupport::ModalScript nested;
                nested.run(Q("Save Poll Data File..."), choose);
                testsupport::findButton(w, Q("Browser..."))->click();
            }
            EXPECT_EQ(d->nameEdit()->text(), Native(chosen));
            testsupport::findButton(w, Q("OK"))->click();
        });
        script.run(Q("Polling..."), StopWhen([](host::PollingDialog* d) { return d->passes().completedPasses() >= 1; }));
        ASSERT_TRUE(poll(script));
    }
    EXPECT_TRUE(fs::exists(chosen));
    EXPECT_FALSE(fs::exists(defaultFile()));

    // The next poll proposes it again; Cancel leaves the job alone and polls nothing.
    const int lines = static_cast<int>(history().size());
    for (int round = 0; round < 2; ++round) {
        testsupport::ModalScript again;
        again.run(Q("Poll..."), [&](QWidget* w) {
            auto* d = qobject_cast<host::PollDialog*>(w);
            EXPECT_EQ(d->nameEdit()->text(), Native(chosen));
            EXPECT_TRUE(d->controlAs<QRadioButton>(host::PollDialog::IdAppend)->isChecked());
            d->nameEdit()->setText(Q("cancelled"));
            d->controlAs<QRadioButton>(host::PollDialog::IdOverwrite)->click();
            testsupport::findButton(w, Q("Cancel"))->click();
        });
        ASSERT_TRUE(poll(again));
    }
    EXPECT_EQ(history().size(), lines);
}

#ifndef _WIN32  // a process's file size limit (RLIMIT_FSIZE) is POSIX only
TEST_F(PollingWindow, AShortWriteRejectsTheRecordAndStops) {
    line.add('A', Model::KV450);
    connect("A");
    queue('A', "12345678");
    queue('A', "ABCDEFGH");
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    small.rlim_cur = 10;
    QStringList lines;
    testsupport::ModalScript script;
    script.run(Q("Poll..."), [&](QWidget* w) {
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        Choose{}(w);
    });
    QPointer<host::PollingDialog> polling;
    script.run(Q("Polling..."), [&](QWidget* w) { polling = AsPolling(w); });
    script.run(Q("Error"), [&](QWidget* w) {
        EXPECT_EQ(qobject_cast<QMessageBox*>(w)->text(), Q("File write"));
        ASSERT_TRUE(polling);
        lines = polling->records()->lines();
        testsupport::findButton(w, Q("OK"))->click();
    });
    const bool finished = poll(script);
    setrlimit(RLIMIT_FSIZE, &old);
    ASSERT_TRUE(finished);
    EXPECT_EQ(lines, QStringList{Q("A: 12345678")});
    // The head of the refused record is taken back: the next poll appends it whole.
    EXPECT_EQ(read(defaultFile()), "12345678");
    // The size limit keeps the ledger from being written too: the History says so once.
    const QStringList last = lastHistory(3);
    EXPECT_EQ(last.front(), Q("SPolling"));
    EXPECT_TRUE(last.at(1).startsWith(Q("Ithe poll ledger "))) << last.at(1).toStdString();
    EXPECT_EQ(last.back(), Q("R<STOPPED>"));
    disconnect();
    EXPECT_EQ(queued('A'), std::vector<std::string>{"ABCDEFGH"});
}
#endif

TEST_F(PollingWindow, AFileThatCannotBeCreatedStopsBeforePolling) {
    line.add('A', Model::KV450);
    connect("A");
    queue('A', "kept");
    testsupport::ModalScript script;
    script.run(Q("Poll..."), Choose{Native(dir / "missing" / "p.dat"), std::nullopt, std::nullopt});
    script.run(Q("Error"), [](QWidget* w) {
        EXPECT_EQ(qobject_cast<QMessageBox*>(w)->text(), Q("File create"));
        testsupport::findButton(w, Q("OK"))->click();
    });
    ASSERT_TRUE(poll(script));
    EXPECT_TRUE(history().isEmpty());
    EXPECT_EQ(queued('A'), std::vector<std::string>{"kept"});
}

TEST_F(PollingWindow, WithoutASelectionTheFirstLineIsSelectedAndNothingElse) {
    line.add('A', Model::KV450);
    line.add('B', Model::KV450);
    connect("AB");
    window->terminalList()->setSelectedLine(-1);
    testsupport::ModalScript script;  // no window may open
    window->command(host::kIdPolling);
    EXPECT_EQ(window->terminalList()->selectedLine(), 0);
    EXPECT_TRUE(history().isEmpty());
    EXPECT_EQ(script.unexpected(), 0);
}

TEST_F(PollingWindow, AnEmptyNameKeepsPollOpenAndEscapeDoesNotClosePolling) {
    line.add('A', Model::KV450);
    connect("A");
    const fs::path again = dir / "again.dat";
    testsupport::ModalScript script;
    script.run(Q("Poll..."), [&](QWidget* w) {
        auto* d = qobject_cast<host::PollDialog*>(w);
        d->nameEdit()->clear();
        testsupport::findButton(w, Q("OK"))->click();
        QTest::keyClick(d, Qt::Key_Return);
        EXPECT_TRUE(d->isVisible());
        Choose{Native(again), std::nullopt, std::nullopt}(w);
    });
    script.run(Q("Polling..."), [&](QWidget* w) {
        host::PollingDialog* d = AsPolling(w);
        EXPECT_EQ(d->controlAs<QLabel>(host::PollingDialog::IdFile)->toolTip(), Native(again));
        QTest::keyClick(d, Qt::Key_Escape);
        QTest::qWait(150);
        EXPECT_TRUE(d->isVisible());
        ASSERT_TRUE(testsupport::waitFor([&] { return d->controlAs<QLabel>(host::PollingDialog::IdAddress)->text() == Q("A"); }));
        QTest::keyClick(d, Qt::Key_Return);  // Enter presses the default button, "Stop"
        EXPECT_FALSE(d->isVisible());
    });
    ASSERT_TRUE(poll(script));
    EXPECT_EQ(history().last(), Q("R<STOPPED>"));
    EXPECT_TRUE(fs::exists(again));
}

TEST_F(PollingWindow, TheRecordListKeepsTheLast256Lines) {
    line.add('A', Model::KV450);
    connect("A");
    std::string all;
    char text[16];
    for (int i = 1; i <= 300; ++i) {
        std::snprintf(text, sizeof text, "r%03d\r\n", i);
        queue('A', text);
        all += text;
    }
    QStringList lines;
    int current = -1;
    testsupport::ModalScript script;
    script.run(Q("Poll..."), Choose{}).run(Q("Polling..."), StopWhen([&](host::PollingDialog* d) {
        lines = d->records()->lines();
        current = d->records()->currentLine();
        return !lines.isEmpty() && lines.last() == Q("A: r300\r\n");
    }));
    ASSERT_TRUE(poll(script));
    ASSERT_EQ(lines.size(), 256);
    EXPECT_EQ(lines.first(), Q("A: r045\r\n"));
    EXPECT_EQ(current, 255);
    EXPECT_EQ(read(defaultFile()), all);
}

// One tick's lines shown together end as they would one by one: the same lines, the newest
// current and the same top line.
TEST(PollingRecordList, PendingLinesEndAsAddingEachLine) {
    const struct {
        int before;
        int added;
    } cases[] = {{0, 1}, {0, 5}, {3, 40}, {250, 10}, {256, 300}, {10, 256}, {256, 1}};
    for (const auto& c : cases) {
        ui::LineList each, together;
        for (ui::LineList* l : {&each, &together}) {
            l->resize(300, 10 * l->lineHeight() + 4);
            l->show();
            for (int i = 0; i < c.before; ++i)
                ui::AddListLine(l, QStringLiteral("old %1").arg(i), host::PollingDialog::kRecordLines, true);
        }
        host::PollingDialog::PendingLines pending;
        for (int i = 0; i < c.added; ++i) {
            const QString text = QStringLiteral("new %1").arg(i);
            ui::AddListLine(&each, text, host::PollingDialog::kRecordLines, true);
            pending.add(text);
        }
        EXPECT_EQ(pending.size(), std::min(c.added, host::PollingDialog::kRecordLines));
        pending.showIn(&together);
        const std::string name = std::to_string(c.before) + " + " + std::to_string(c.added);
        EXPECT_EQ(together.lines(), each.lines()) << name;
        EXPECT_EQ(together.currentLine(), each.currentLine()) << name;
        EXPECT_EQ(together.topLine(), each.topLine()) << name;
    }
}

// A long drain runs off the window's thread: the window paints during it, and "Stop" (a real
// click, which the held-back input lets through to it alone) ends the drain before its next
// request, not after the address has been drained.
TEST_F(PollingWindow, StopEndsALongDrainBeforeItsNextRequest) {
    constexpr int kRecords = 200000;
    line.add('A', Model::KV450);
    line.edit('A', [](tarvex::sim::Terminal& t) {
        for (int i = 0; i < kRecords; ++i) t.queueRecord(std::string_view("0001,20240105,090000,IN\r\n"));
    });
    connect("A");
    const auto left = [&] {
        size_t n = 0;
        line.inspect('A', [&](const tarvex::sim::Terminal& t) { n = t.records.size(); });
        return n;
    };
    uint64_t requestsAtStop = 0;
    int paintsDuringDrain = 0;
    bool inCall = false;
    // The checks run from a timer of their own, which fires while the drain is under way (the
    // window's thread waits for the drain in an event loop); a wait inside the script's handler
    // would sit below the drain and see it only at its end.
    QTimer during;
    during.setInterval(20);
    QPointer<QWidget> polling;
    QObject::connect(&during, &QTimer::timeout, [&] {
        if (!polling || left() >= kRecords - 1000) return;
        during.stop();
        inCall = ui::LineCallInProgress();  // the drain of this one tick goes on
        // It paints while the drain runs.
        {
            testsupport::PaintCounter paints(polling);
            polling->update();
            testsupport::waitFor([&] { return paints.count() > 0; }, 2000);
            paintsDuringDrain = ui::LineCallInProgress() ? paints.count() : 0;
        }
        // Counted as the click is taken (the window's own handling of it comes first): the
        // drain runs on meanwhile, on its own thread.
        QAbstractButton* stop = testsupport::findButton(polling, Q("Stop"));
        QObject::connect(stop, &QAbstractButton::clicked, [&] { requestsAtStop = line.stats().framesIn; });
        QTest::mouseClick(stop, Qt::LeftButton);
    });
    testsupport::ModalScript script;
    script.run(Q("Poll..."), Choose{}).run(Q("Polling..."), [&](QWidget* w) {
        polling = w;
        during.start();
    });
    ASSERT_TRUE(poll(script, 30000));
    // At most the request already on its way when Stop came, and the acknowledgement of its
    // record that the close of the line carries.
    EXPECT_TRUE(inCall);
    EXPECT_LE(line.stats().framesIn - requestsAtStop, 2u);
    EXPECT_GT(paintsDuringDrain, 0);
    EXPECT_EQ(lastHistory(1), QStringList{Q("R<STOPPED>")});
    // The acknowledgement of the last record goes out before the line closes.
    window->command(host::kIdDisconnect);
    // Every record that left the terminal is in the file, once. The simulator takes the
    // acknowledgement the close carries on its own thread: wait for it to.
    const size_t recordSize = std::string("0001,20240105,090000,IN\r\n").size();
    const size_t fileSize = read(defaultFile()).size();
    testsupport::waitFor([&] { return fileSize == (kRecords - left()) * recordSize; }, 30000);
    const size_t remaining = left();
    EXPECT_GT(remaining, size_t(kRecords / 2));
    EXPECT_EQ(fileSize, (kRecords - remaining) * recordSize);
}

// During a long drain the Records list fills as the records come (the window's timer paints
// them at its pace), and the frame's close box is "Stop": it ends the drain before its next
// request, the History says <STOPPED>, and the list holds the stopped drain's last record.
TEST_F(PollingWindow, RecordsShowDuringTheDrainAndTheCloseBoxStopsIt) {
    constexpr int kRecords = 100000;
    line.add('A', Model::KV450);
    line.edit('A', [](tarvex::sim::Terminal& t) {
        for (int i = 0; i < kRecords; ++i) t.queueRecord(std::to_string(100000 + i) + ",IN\r\n");
    });
    connect("A");
    int listedDuringDrain = 0;
    int newestShown = 0, paints = 0, samples = 0;
    QStringList listedAtTheEnd;
    QPointer<host::PollingDialog> polling;
    QTimer during;
    during.setInterval(20);
    QObject::connect(&during, &QTimer::timeout, [&] {
        if (!polling || !ui::LineCallInProgress()) return;
        // Half a second into the drain, still in it: the list shows what came so far.
        if (!testsupport::waitFor([&] { return polling->records()->count() > 0; }, 500)) return;
        during.stop();
        // For the next second of the drain, looked at every 100 ms: the newest record shown moves
        // on at the list's steady pace and the list paints it, not only at the drain's end.
        testsupport::PaintCounter painted(polling->records()->viewport());
        QString last = polling->records()->text(polling->records()->count() - 1);
        for (int i = 0; i < 10 && ui::LineCallInProgress(); ++i) {
            QTest::qWait(100);
            ++samples;
            const QString now = polling->records()->text(polling->records()->count() - 1);
            if (now != last) ++newestShown;
            last = now;
        }
        paints = painted.count();
        listedDuringDrain = ui::LineCallInProgress() ? polling->records()->count() : -1;
        QObject::connect(polling, &QDialog::finished, [&] { listedAtTheEnd = polling->records()->lines(); });
        polling->windowHandle()->close();
    });
    testsupport::ModalScript script;
    script.run(Q("Poll..."), Choose{}).run(Q("Polling..."), [&](QWidget* w) {
        polling = qobject_cast<host::PollingDialog*>(w);
        during.start();
    });
    ASSERT_TRUE(poll(script, 30000));
    EXPECT_GT(listedDuringDrain, 0);
    EXPECT_EQ(samples, 10) << "the drain ended before the list was watched";
    // Every period of the list's timer shows new records; a loaded machine may merge a few.
    EXPECT_GE(newestShown, samples / 2);
    EXPECT_GE(paints, newestShown);
    EXPECT_EQ(lastHistory(1), QStringList{Q("R<STOPPED>")});
    window->command(host::kIdDisconnect);
    const std::string data = read(defaultFile());
    const size_t lastAt = data.rfind(",IN");
    ASSERT_NE(lastAt, std::string::npos);
    ASSERT_GE(lastAt, 6u);
    ASSERT_FALSE(listedAtTheEnd.isEmpty());
    // The file's last record is the list's last line.
    EXPECT_EQ(listedAtTheEnd.last().mid(3, 6).toStdString(), data.substr(lastAt - 6, 6));
    EXPECT_LT(data.size() / 11, size_t(kRecords));
}
