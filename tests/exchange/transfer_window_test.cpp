// "<-" and "->" in the main window against a simulated line: the checks before a copy, the copy
// itself in the progress window, and the list line it leaves.
#include "exchange_fixture.h"

#include "ops/transfer.h"
#include "progress_dialog.h"
#include "screenshot.h"
#include "ui/block_pacer.h"
#include "ui/progress_bar.h"

#include <csignal>
#ifndef _WIN32
#include <sys/resource.h>
#endif

using tarvex::sim::Model;

namespace {

// 7 and 26 have no common factor, so all 26 letters come before the text repeats: A, H, O, V, C
// and so on. A block of 240 bytes is 6 more than nine repeats, so a block lost or taken twice
// shifts the letters and shows in a comparison. A length of 0 gives an empty string.
std::string Pattern(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>('A' + (i * 7) % 26);
    return s;
}

// A handler for the progress window that presses "Stop" once some bytes have moved.
testsupport::ModalScript::Handler StopAfterFirstBlock() {
    return [](QWidget* w) {
        auto* dialog = qobject_cast<host::ProgressDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        // Waiting for a moved byte puts the stop inside the copy, when there is a partial file to
        // clean up. A stop before that would not test the cleanup.
        ASSERT_TRUE(testsupport::waitFor([&] { return dialog->bar()->done() > 0; }, 5000));
        testsupport::findButton(w, Q("Stop"))->click();
    };
}

// Presses nothing, so the progress window has to close by itself when the copy ends.
void LetItRun(QWidget*) {}

}  // namespace

// Drives copies through the main window's own commands. A test sets prepare and writes its local
// files, calls start(), arms a ModalScript for the windows it expects, and then calls download()
// or upload(); the script comes first because those windows come up while the command is at work.
class TransferWindow : public ExchangeWindow {
protected:
    // Terminal A (a KV450 unless told) and the local folder, both listed.
    void start(Model model = Model::KV450) {
        line.add('A', model);
        // The terminal is changed directly while nothing is connected, and before the refresh, so
        // its files are in the first listing. Tests that change it during a copy go through
        // line.edit().
        prepare(*line.terminal('A'));
        connect("A");
        refreshLocal();
        refreshTerminals();
    }
    // Called once, from start(), so a test has to assign it before that. The default leaves the
    // terminal without files for tests that need none.
    std::function<void(tarvex::sim::Terminal&)> prepare = [](tarvex::sim::Terminal&) {};

    // The default prefix selects the terminal's header line, for a file it does not have yet; a
    // prefix such as "A:\F.DAT\v" selects that file's own line. The tab after the local name keeps
    // F.DAT from matching a longer name that starts the same way.
    void download(const char* localName, const char* terminalPrefix = "A:\\\r") {
        select(local(), Q(localName) + QLatin1Char('\t'));
        select(terminal(), Q(terminalPrefix));
        window->command(host::kIdDownload);
    }
    void upload(const char* terminalLine) {
        select(terminal(), Q(terminalLine));
        window->command(host::kIdUpload);
    }
};

TEST_F(TransferWindow, DownloadReplacesTheEarlierLineWithTheNewSize) {
    prepare = [](tarvex::sim::Terminal& t) { t.putFile("F.DAT", std::string_view("old")); };
    const std::string data = Pattern(240);
    writeLocal("F.DAT", data);
    start();
    testsupport::ModalScript script;
    script.run(Q("Overwrite..."), [](QWidget* w) {
        EXPECT_NE(w->findChild<QLabel*>(QString(), Qt::FindChildrenRecursively), nullptr);
        testsupport::findButton(w, Q("OK"))->click();
    });
    script.run(Q("Downloading..."), LetItRun);
    download("F.DAT", "A:\\F.DAT\v");
    EXPECT_TRUE(script.finish());
    EXPECT_EQ(terminalFile('A', "F.DAT"), data);
    // Header and one file line: the line of the 3-byte old copy was replaced, not joined by a
    // second one.
    EXPECT_EQ(terminalLines(), (QStringList{Q("A:\\\rKV450 V2.10"), Q("A:\\F.DAT\v240")}));
    EXPECT_EQ(terminal()->selectedLine(), 1);
    // Only the last two lines are compared, so what the listing left in the History before them
    // does not matter.
    EXPECT_EQ(history().mid(history().size() - 2), (QStringList{Q("SDnLoad A:\\F.DAT"), Q("R<ACK>")}));
}

TEST_F(TransferWindow, EmptyFileDownloadClosesAtOnce) {
    writeLocal("E.DAT", "");
    start();
    testsupport::ModalScript script;
    script.run(Q("Downloading..."), LetItRun);
    download("E.DAT");
    EXPECT_TRUE(script.finish());
    // An optional that holds an empty string is not equal to nullopt, so this also proves that the
    // file was created, though no byte was sent.
    EXPECT_EQ(terminalFile('A', "E.DAT"), std::string());
    EXPECT_EQ(terminal()->text(terminal()->selectedLine()), Q("A:\\E.DAT\v0"));
}

TEST_F(TransferWindow, Kv410IsNotSupportedEitherWay) {
    // K.DAT is put on both sides, so a refusal cannot come from a missing file.
    prepare = [](tarvex::sim::Terminal& t) { t.putFile("K.DAT", std::string_view("k")); };
    writeLocal("K.DAT", "k");
    start(Model::KV410);
    testsupport::ModalScript none;
    download("K.DAT", "A:\\K.DAT\v");
    EXPECT_EQ(history().last(), Q("INot supported"));
    upload("A:\\K.DAT\v");
    // Two equal lines show that the upload was refused with a line of its own, and not that the
    // download's line was read again.
    EXPECT_EQ(history().mid(history().size() - 2), (QStringList{Q("INot supported"), Q("INot supported")}));
    // The script expects no window, so one that came up in either direction would be counted here.
    EXPECT_EQ(none.unexpected(), 0);
}

TEST_F(TransferWindow, FreeSpaceCountsTheOldCopyUpToTheLastByte) {
    // 11 KB drive holding a 1-byte old copy: 10 KB free, and the old copy frees 1 KB more.
    prepare = [](tarvex::sim::Terminal& t) {
        t.capacityKb = 11;
        t.putFile("OLD.DAT", std::string_view("1"));
    };
    // With the old copy's 1 KB given back, the drive has 11 * 1024 = 11264 bytes for the new file.
    // This one is 11265, one byte too many, so the question must come.
    writeLocal("OLD.DAT", Pattern(11 * 1024 + 1));
    start();
    {
        testsupport::ModalScript script;
        script.press(Q("Overwrite..."), Q("OK"));
        script.run(Q("Error"), [](QWidget* w) {
            EXPECT_NE(testsupport::findButton(w, Q("Yes")), nullptr);
            EXPECT_NE(testsupport::findButton(w, Q("No")), nullptr);
            testsupport::findButton(w, Q("Yes"))->click();  // abort
        });
        download("OLD.DAT", "A:\\OLD.DAT\v");
        EXPECT_TRUE(script.finish());
    }
    // The question comes before the terminal's file is opened, so aborting leaves the old copy as
    // it was.
    EXPECT_EQ(terminalFile('A', "OLD.DAT"), std::string("1"));
    EXPECT_FALSE(history().contains(Q("SDnLoad A:\\OLD.DAT")));  // nothing was opened

    // Exactly 11264 bytes, which just fits. The test does not refresh the local list after this
    // write; the file is selected by its name, which has not changed.
    writeLocal("OLD.DAT", Pattern(11 * 1024));
    {
        testsupport::ModalScript script;
        script.press(Q("Overwrite..."), Q("OK"));
        script.run(Q("Downloading..."), StopAfterFirstBlock());  // no question came first
        download("OLD.DAT", "A:\\OLD.DAT\v");
        EXPECT_TRUE(script.finish());
    }
    // <ACK> is there although the copy was stopped, so it does not stand for a finished copy;
    // <STOPPED> follows it as a third line.
    EXPECT_EQ(history().mid(history().size() - 3),
              (QStringList{Q("SDnLoad A:\\OLD.DAT"), Q("R<ACK>"), Q("R<STOPPED>")}));
}

TEST_F(TransferWindow, OldCopyInUseRefusesTheDownloadBeforeAnythingIsSent) {
    // The last argument marks the file as in use on the terminal.
    prepare = [](tarvex::sim::Terminal& t) { t.putFile("U.DAT", std::string_view("busy"), true); };
    writeLocal("U.DAT", "new");
    start();
    testsupport::ModalScript script;
    // The overwrite question still comes first; the refusal follows once it is answered with OK.
    // No progress window is scripted, since the copy must not get that far.
    script.press(Q("Overwrite..."), Q("OK"));
    script.run(Q("Error"), [](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), Q("A:\\U.DAT is in <USE>"));
        testsupport::findButton(w, Q("OK"))->click();
    });
    download("U.DAT", "A:\\U.DAT\v");
    EXPECT_TRUE(script.finish());
    EXPECT_EQ(terminalFile('A', "U.DAT"), std::string("busy"));
}

TEST_F(TransferWindow, StoppedDownloadErasesThePartialFileAndDropsItsLine) {
    prepare = [](tarvex::sim::Terminal& t) { t.putFile("S.DAT", std::string_view("old")); };
    writeLocal("S.DAT", Pattern(2400));
    start();
    testsupport::ModalScript script;
    script.press(Q("Overwrite..."), Q("OK"));
    script.run(Q("Downloading..."), StopAfterFirstBlock());
    download("S.DAT", "A:\\S.DAT\v");
    EXPECT_TRUE(script.finish());
    // A stopped download leaves neither the new part nor the old copy on the terminal. A stopped
    // upload differs: it keeps the earlier local file.
    EXPECT_FALSE(terminalFile('A', "S.DAT"));
    EXPECT_EQ(terminalLines(), QStringList{Q("A:\\\rKV450 V2.10")});
    // The selected file line is gone, so the selection is back on the header.
    EXPECT_EQ(terminal()->selectedLine(), 0);
    EXPECT_EQ(history().last(), Q("R<STOPPED>"));
}

TEST_F(TransferWindow, UploadWritesTheFileAndListsIt) {
    const std::string data = Pattern(1000);
    prepare = [&](tarvex::sim::Terminal& t) { t.putFile("UP.DAT", std::string_view(data)); };
    writeLocal("UP.DAT", "older");
    start();
    testsupport::ModalScript script;
    script.run(Q("Overwrite..."), [&](QWidget* w) {
        // The question names the full local path, the file that would be replaced, not the
        // terminal's name.
        EXPECT_EQ(qobject_cast<QMessageBox*>(w)->text(), QString::fromStdString((dir / "UP.DAT").string()));
        testsupport::findButton(w, Q("OK"))->click();
    });
    script.run(Q("Uploading..."), LetItRun);
    upload("A:\\UP.DAT\v");
    EXPECT_TRUE(script.finish());
    EXPECT_EQ(readLocal("UP.DAT"), data);
    EXPECT_EQ(localNames(), QStringList{Q("UP.DAT")});
    // Only the size at the end of the line is compared; what stands between the name and the size
    // is left open.
    EXPECT_TRUE(local()->text(0).endsWith(Q("\v1000")));
    EXPECT_EQ(local()->selectedLine(), 0);
    EXPECT_EQ(history().mid(history().size() - 2), (QStringList{Q("SUpLoad A:\\UP.DAT"), Q("R<ACK>")}));
}

TEST_F(TransferWindow, StoppedUploadKeepsTheOldFileAndLeavesNoPartOfTheCopy) {
    prepare = [](tarvex::sim::Terminal& t) {
        t.putFile("BIG.DAT", std::string_view(Pattern(6000)));
        t.putFile("NEW.DAT", std::string_view(Pattern(6000)));
    };
    writeLocal("BIG.DAT", "older");
    writeLocal("z.txt", "z");
    start();
    // Taken before the first copy and compared after both stops: the lines have to be the same in
    // text and order, with z.txt there as a file that no copy touches.
    const QStringList before = window->localList()->lines();
    testsupport::ModalScript script;
    script.press(Q("Overwrite..."), Q("OK"));
    script.run(Q("Uploading..."), StopAfterFirstBlock());
    upload("A:\\BIG.DAT\v");
    EXPECT_TRUE(script.finish());
    EXPECT_EQ(readLocal("BIG.DAT"), "older") << "Stop after \"Overwrite...\" keeps the user's file";
    EXPECT_EQ(window->localList()->lines(), before);
    EXPECT_EQ(history().last(), Q("R<STOPPED>"));

    // A file that was not there before is not there after.
    script.run(Q("Uploading..."), StopAfterFirstBlock());
    // No overwrite question is scripted this time, because NEW.DAT is not in the local folder.
    upload("A:\\NEW.DAT\v");
    EXPECT_TRUE(script.finish());
    EXPECT_EQ(window->localList()->lines(), before);
    // Read from the disk as well as from the list, so that a leftover the list does not show is
    // found too. The names are sorted because a directory iterator gives them in no set order.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"BIG.DAT", "z.txt"})) << "no partial file behind";
}

#ifndef _WIN32  // a process's file size limit (RLIMIT_FSIZE) is POSIX only
TEST_F(TransferWindow, ShortWriteDuringUploadEndsLikeAStop) {
    prepare = [](tarvex::sim::Terminal& t) { t.putFile("W.DAT", std::string_view(Pattern(1000))); };
    writeLocal("W.DAT", "older");
    start();
    // Files of this process may not grow past 300 bytes while the upload runs: the second block
    // of 240 bytes cannot be written.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
    // again afterwards.
    rlimit small = old;
    // The first block ends at 240 and fits; the second would end at 480. With SIGXFSZ ignored, the
    // write past 300 fails with an error instead of ending the process.
    small.rlim_cur = 300;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    testsupport::ModalScript script;
    script.press(Q("Overwrite..."), Q("OK"));
    script.run(Q("Uploading..."), LetItRun);
    script.run(Q("Error"), [](QWidget* w) {
        EXPECT_EQ(qobject_cast<QMessageBox*>(w)->text(), Q("File write"));
        testsupport::findButton(w, Q("OK"))->click();
    });
    upload("A:\\W.DAT\v");
    // The result is kept so that the old limit is back before the checks run; a report written to
    // a file would meet the same limit.
    const bool finished = script.finish();
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_TRUE(finished);
    EXPECT_EQ(readLocal("W.DAT"), "older") << "a full disk leaves the old file, not a truncated one";
    // One entry in the folder is W.DAT itself, so the partial copy has been removed.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    EXPECT_EQ(localNames(), QStringList{Q("W.DAT")});
    EXPECT_EQ(history().last(), Q("R<STOPPED>"));
}
#endif

TEST_F(TransferWindow, ALinkInTheLocalFolderIsAskedAboutAndNeverWrittenThrough) {
    prepare = [](tarvex::sim::Terminal& t) { t.putFile("UP.DAT", std::string_view("from the terminal")); };
    // A sibling of the local folder, named after it, so that a write through the link would land
    // where the test can look for it.
    const fs::path outside = dir.parent_path() / (dir.filename().string() + "-outside");
    fs::remove_all(outside);
    fs::create_directories(outside);
    std::error_code ec;
    // A check that follows links, such as fs::exists, says that nothing is there when the target
    // is missing. The question below comes only if the link itself is looked at.
    fs::create_symlink(outside / "UP.DAT", dir / "UP.DAT", ec);  // broken: its target is not there
    if (ec) GTEST_SKIP() << "no symbolic links here";
    start();
    testsupport::ModalScript script;
    script.press(Q("Overwrite..."), Q("Cancel"));
    upload("A:\\UP.DAT\v");
    EXPECT_TRUE(script.finish()) << "the link is something there: it is asked about";
    EXPECT_TRUE(fs::is_symlink(dir / "UP.DAT"));

    // With OK the copy takes the place of the link itself: UP.DAT ends as a plain file in the
    // local folder, and the link's target is still not there.
    script.press(Q("Overwrite..."), Q("OK")).run(Q("Uploading..."), LetItRun);
    upload("A:\\UP.DAT\v");
    EXPECT_TRUE(script.finish());
    EXPECT_FALSE(fs::exists(outside / "UP.DAT")) << "nothing written outside the local folder";
    EXPECT_FALSE(fs::is_symlink(dir / "UP.DAT"));
    EXPECT_EQ(readLocal("UP.DAT"), "from the terminal");
    fs::remove_all(outside);
}

TEST_F(TransferWindow, ACopyThatCannotTakeItsPlaceIsAFailedWrite) {
    prepare = [](tarvex::sim::Terminal& t) { t.putFile("UP.DAT", std::string_view("from the terminal")); };
    // A folder holds the name, and a file cannot be renamed over a folder. The file inside also
    // keeps it from being removed as an empty one.
    fs::create_directory(dir / "UP.DAT");
    writeLocal("UP.DAT/INSIDE", "kept");
    start();
    testsupport::ModalScript script;
    // The progress window comes before the error: the bytes are copied first, and the failure
    // shows only when the copy has to take its final name.
    script.press(Q("Overwrite..."), Q("OK")).run(Q("Uploading..."), LetItRun).run(Q("Error"), [](QWidget* w) {
        EXPECT_EQ(qobject_cast<QMessageBox*>(w)->text(), Q("File write"));
        testsupport::findButton(w, Q("OK"))->click();
    });
    upload("A:\\UP.DAT\v");
    EXPECT_TRUE(script.finish());
    EXPECT_EQ(readLocal("UP.DAT/INSIDE"), "kept");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1) << "no partial file behind";
    // Recorded like a stop, though the terminal had sent the whole file.
    EXPECT_EQ(history().last(), Q("R<STOPPED>"));
}

TEST_F(TransferWindow, UnsafeTerminalNamesAreRefusedAsFileCreate) {
    prepare = [](tarvex::sim::Terminal& t) {
        // A backslash and a slash as separators, and the parent folder's own name: three ways for
        // a terminal's name to point somewhere other than a file directly in the local folder.
        t.putFile("..\\evil", std::string_view("evil"));
        t.putFile("a/b", std::string_view("evil"));
        t.putFile("..", std::string_view("evil"));
    };
    start();
    for (const char* lineText : {"A:\\..\\evil\v", "A:\\a/b\v", "A:\\..\v"}) {
        // The count is taken anew for each name. An upload that gets as far as opening the
        // terminal's file leaves a line in the History, so an equal count shows that the refusal
        // came earlier.
        const int before = window->history()->count();
        testsupport::ModalScript script;
        script.run(Q("Error"), [](QWidget* w) {
            EXPECT_EQ(qobject_cast<QMessageBox*>(w)->text(), Q("File create"));
            testsupport::findButton(w, Q("OK"))->click();
        });
        upload(lineText);
        EXPECT_TRUE(script.finish()) << lineText;
        EXPECT_EQ(window->history()->count(), before) << lineText;  // nothing recorded
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 0);
    // Where "..\evil" would land if its backslash were taken as a separator.
    EXPECT_FALSE(fs::exists(dir.parent_path() / "evil"));
    EXPECT_FALSE(fs::exists(dir / "a"));
}

TEST_F(TransferWindow, UploadWithoutSizeShowsBytesAndAHalfBar) {
    prepare = [](tarvex::sim::Terminal& t) { t.putFile("N.DAT", std::string_view(Pattern(300))); };
    start();
    // The dialog is used without the main window's upload command, so the test does that command's
    // part itself: it opens the terminal's file for reading and the local file for writing before
    // the dialog runs.
    ASSERT_EQ(ops::OpenTerminalFileForReading(&ctx, 'A', "N.DAT"), TARVEX_ACK);
    std::FILE* out = std::fopen((dir / "N.DAT").string().c_str(), "wb");
    ASSERT_NE(out, nullptr);
    host::TransferJob job;
    job.terminalText = "A:\\N.DAT";
    job.localPath = (dir / "N.DAT").string();
    job.letter = 'A';
    job.localFile = out;
    job.total = -1;  // the size answer held no number
    host::ProgressDialog progress(window.get(), &ctx, job, host::ProgressDialog::Mode::Upload);
    testsupport::ModalScript script;
    script.run(Q("Uploading..."), LetItRun);
    EXPECT_EQ(progress.exec(), 1);
    // The test opened the file, so it closes it, and does so before readLocal() so that buffered
    // bytes are on the disk.
    std::fclose(out);
    // The dialog works on the caller's job, so the count can be read from it after exec().
    EXPECT_EQ(job.done, 300);
    const ui::ProgressLook look = progress.bar()->look();
    EXPECT_EQ(look.text, Q("300 Bytes"));
    EXPECT_EQ(look.filled, progress.bar()->width() / 2);
    EXPECT_EQ(readLocal("N.DAT"), Pattern(300));
}

TEST(ProgressLook, PercentRoundsAndTheBarFollows) {
    // 1 of 200 is 0.5 percent and shows as 1%, while the bar follows the exact share: 201 / 200
    // rounds to 1, where a bar drawn from the rounded percent would get 2. A total of 0 or below
    // gives bytes instead of a percent and half the width, rounded down: 81 gives 40.
    struct Case { int32_t done, total; int width; const char* text; int filled; } cases[] = {
        {0, 240, 200, "0%", 0},      {120, 240, 200, "50%", 100}, {240, 240, 200, "100%", 200},
        {1, 200, 201, "1%", 1},      {1, 3, 100, "33%", 33},      {2, 3, 100, "67%", 67},
        {5, 0, 100, "5 Bytes", 50},  {0, -1, 81, "0 Bytes", 40},
    };
    for (const auto& c : cases) {
        const ui::ProgressLook look = ui::ProgressLookFor(c.done, c.total, c.width, Q("Bytes"));
        EXPECT_EQ(look.text, Q(c.text)) << c.done << "/" << c.total;
        EXPECT_EQ(look.filled, c.filled) << c.done << "/" << c.total;
    }
}

TEST(BlockPacer, WaitsTheGapFromTheLastBlockAndFollowsAWrappedCounter) {
    ui::BlockPacer pacer(50);
    pacer.mark(1000);
    EXPECT_FALSE(pacer.due(1049));
    // The gap counts from the mark and its last millisecond is included: 1000 + 50 is due, 1049 is
    // not.
    EXPECT_TRUE(pacer.due(1050));
    // Near the top of the 32-bit counter, then past its wrap.
    pacer.mark(0xFFFFFFF0u);
    // Only 15 ms after the mark.
    EXPECT_FALSE(pacer.due(0xFFFFFFFFu));
    // A time below the mark counts as a wrap, and due() itself then moves the mark, so the full
    // gap starts again from 5. The true distance, 21 ms, is not used; with it the block would be
    // due at 34 and the check at 54 would fail.
    EXPECT_FALSE(pacer.due(5));  // wrapped: the mark moves to 5
    EXPECT_EQ(pacer.markTime(), 5u);
    EXPECT_FALSE(pacer.due(54));
    EXPECT_TRUE(pacer.due(55));
}

// A terminal that stops answering in the middle of a copy: the progress window says that it is
// retrying, and once the terminal answers again the copy goes on from the block it stood at.
TEST_F(TransferWindow, ATerminalLostDuringACopyShowsTheWindowRetrying) {
    const std::string data = Pattern(3000);
    writeLocal("R.DAT", data);
    // The silent terminal's blocks fail after 300 ms instead of the copy window's own 7.5 s.
    timing.copyAnswerTimeoutMs = 300;
    // The shorter timeout has to be set before this call, because the window is built in it.
    start();
    bool sawRetrying = false;
    testsupport::ModalScript script;
    script.run(Q("Downloading..."), [&](QWidget* w) {
        auto* dialog = qobject_cast<host::ProgressDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(testsupport::waitFor([&] { return dialog->bar()->done() > 0; }, 5000));
        line.edit('A', [](tarvex::sim::Terminal& t) { t.silent = true; });
        // The terminal goes silent only after a block was taken, so the note has to come from a
        // copy already under way, not from a failed opening.
        sawRetrying = testsupport::waitFor([&] { return dialog->bar()->note() == ui::RetryingNote(); }, 20000);
        EXPECT_TRUE(dialog->bar()->look().text.endsWith(Q(" - ") + ui::RetryingNote()));
        w->grab().save(testsupport::ScreenshotPath(Q("progress-retrying.png")));
        line.edit('A', [](tarvex::sim::Terminal& t) { t.silent = false; });
        // The next block that is taken clears the note.
        EXPECT_TRUE(testsupport::waitFor([&] { return !w->isVisible() || dialog->bar()->note().isEmpty(); }, 20000));
    });
    download("R.DAT");
    EXPECT_TRUE(script.finish(40000));
    EXPECT_TRUE(sawRetrying);
    // Equal bytes show that the block repeated after the silence was neither skipped nor written
    // twice.
    EXPECT_EQ(terminalFile('A', "R.DAT"), data);
}

// Names that are not valid UTF-8 (a Latin-1 folder, a terminal's own code page) are copied and
// deleted by their exact bytes; only what is shown substitutes. (A terminal's drive takes new
// names in printable ASCII only, so the copy goes the terminal's way.)
TEST_F(TransferWindow, NamesThatAreNoUtf8AreCopiedAndDeletedByTheirBytes) {
    // 0xC9 starts a two-byte UTF-8 sequence and needs a byte from 0x80 to 0xBF after it; "I" is
    // 0x49, so the name is not valid UTF-8. The same holds for 0xDC before "R". Neither letter is
    // a hex digit, so each escape ends where it should; before a letter from A to F the string
    // would have to be split.
    const std::string localName = "PR\xC9IS.TXT";   // PRÉIS in Latin-1
    const std::string terminalName = "F\xDCR.DAT";  // FÜR in Latin-1
    prepare = [&](tarvex::sim::Terminal& t) { t.putFile(terminalName, std::string_view("from the terminal")); };
    writeLocal(localName, "from the PC");
    start();
    const QString shownLocal = ui::FromBytes(localName);
    ASSERT_GE(local()->findPrefix(shownLocal + QLatin1Char('\t')), 0);
    // The replacement character belongs to the displayed text alone. shownLocal still finds the
    // list line, and the copy and deletes below select by such undisplayed text.
    EXPECT_TRUE(ui::DisplayText(shownLocal).contains(QChar(QChar::ReplacementCharacter)));

    {   // the terminal file comes to the PC under its own bytes
        testsupport::ModalScript script;
        script.run(Q("Uploading..."), LetItRun);
        select(terminal(), ui::FromBytes("A:\\" + terminalName + "\v"));
        window->command(host::kIdUpload);
        EXPECT_TRUE(script.finish());
        EXPECT_EQ(readLocal(terminalName), "from the terminal");
    }
    {   // and each is deleted where it lies
        testsupport::ModalScript script;
        script.press(Q("Deleting..."), Q("OK")).press(Q("Deleting..."), Q("OK"));
        select(terminal(), ui::FromBytes("A:\\" + terminalName + "\v"));
        window->command(host::kIdDeleteTerminal);
        select(local(), shownLocal + QLatin1Char('\t'));
        window->command(host::kIdDeleteLocal);
        EXPECT_TRUE(script.finish());
    }
    EXPECT_FALSE(terminalFile('A', terminalName));
    EXPECT_FALSE(fs::exists(dir / localName));
    // A delete sent under a changed name could fail without a window, so the History is searched
    // for errors as well.
    EXPECT_EQ(history().filter(Q("<ERROR>")).size(), 0);
}
