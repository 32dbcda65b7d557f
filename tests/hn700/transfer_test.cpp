// The arrows: the application's install road, the refused images, the erase before a
// download, "Save As...", and the retry limit of the block steps.
#include "hn700_fixture.h"

#include <QTimer>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>

namespace {

// An application image: S at 51, K at 53, the name's offset N at 58, the name at N.
std::vector<std::uint8_t> Image(std::size_t length, unsigned s, unsigned k) {
    // The length must be at least 105, because the name ends at index 104. The filler is not zero,
    // so the fields set below stand out from it.
    std::vector<std::uint8_t> b(length, 0x90);
    // High byte first: 1000 is 0x03E8, so index 51 gets 3 and index 52 gets 0xE8. With 300, or
    // 0x012C, indexes 53 and 54 get 1 and 0x2C.
    b[51] = std::uint8_t(s >> 8);
    b[52] = std::uint8_t(s);
    b[53] = std::uint8_t(k >> 8);
    b[54] = std::uint8_t(k);
    // The offset is 0 * 256 + 100 = 100. The byte there is 4, the number of characters copied in
    // behind it.
    b[58] = 0;
    b[59] = 100;
    b[100] = 4;
    std::copy_n("DEMO", 4, b.begin() + 101);
    return b;
}

// For progress windows that are expected and close by themselves when the copy ends.
void LetItRun(QWidget*) {}

class Hn700Transfer : public Hn700Test {
protected:
    // Needs an open window with both lists filled. The "A:\" line gives the target terminal. A
    // failed ASSERT leaves only this helper, so the test's own checks still run afterwards.
    void download(const QString& localName) {
        ASSERT_TRUE(select(window->localList(), localName + "\t"));
        ASSERT_TRUE(select(window->terminalList(), QStringLiteral("A:\\")));
        window->command(hn700::kIdDownload);
    }
    // open() shows the lists the host holds. Files put down by the test are listed only after
    // these two commands.
    void refreshBoth() {
        window->command(hn700::kIdTerminalRefresh);
        window->command(hn700::kIdLocalRefresh);
    }
};

TEST_F(Hn700Transfer, ApplicationIsInstalledAfterItsInformationFile) {
    // The first number equals the length of 1000 bytes, which makes the image acceptable; the
    // refusal further down uses 999 for the same length.
    const auto app = Image(1000, 1000, 300);
    writeLocal("APP.EXE", app);
    open();
    refreshBoth();
    download(QStringLiteral("APP.EXE"));
    EXPECT_EQ(terminalFile("MAIN.EXE"), app);
    EXPECT_FALSE(terminalHas("MAIN.___"));  // the terminal took it
    // The information file goes first and has its own answer before the program is sent. The local
    // name APP.EXE does not appear: the program is stored as MAIN.EXE.
    EXPECT_EQ(historyLines(), (QStringList{sent("DnLoad A:\\MAIN.___"), recv("<ACK>"),
                                           sent("DnLoad A:\\MAIN.EXE"), recv("<ACK>")}));
    // The list shows both sizes of the image together: 1000 + 300 = 1300.
    EXPECT_NE(window->terminalList()->findExact(QStringLiteral("A:\\MAIN.EXE\v1300")), -1);
    EXPECT_EQ(window->terminalList()->findPrefix(QStringLiteral("A:\\MAIN.___")), -1);
}

TEST_F(Hn700Transfer, InformationFileCarriesSizeCommaBlankSecondSize) {
    // A terminal that never takes MAIN.___ keeps it: the text sent is there to read.
    line.edit('A', [](tarvex::sim::Terminal& t) { t.applicationTakeMs = 60000; });
    // Far below the 60000 ms the terminal is told to take, so the wait for MAIN.___ to go away is
    // sure to run out, and quickly.
    timing.applicationWaitLimitMs = 1200;
    writeLocal("APP.EXE", Image(1000, 1000, 300));
    open();
    refreshBoth();
    download(QStringLiteral("APP.EXE"));
    const auto info = terminalFile("MAIN.___");
    EXPECT_EQ(std::string(info.begin(), info.end()), "1000, 300");
    // The program is sent only after the terminal has taken the information file, so here it does
    // not arrive at all.
    EXPECT_FALSE(terminalHas("MAIN.EXE"));
    EXPECT_TRUE(historyLines().isEmpty());  // ends silently
}

TEST_F(Hn700Transfer, ImageOfTheWrongSizeIsRefusedAsExeAndAskedAsBin) {
    // The image is 1000 bytes long but says 999, which is enough for the refusal.
    const auto bad = Image(1000, 999, 10);
    writeLocal("APP.EXE", bad);
    writeLocal("APP.BIN", bad);
    open();
    refreshBoth();
    // The same text serves both names. As .EXE it is a plain refusal with OK; as .BIN a
    // "Continue?" is added and the user may go on.
    const QString m = QString::fromStdString(localPath("APP.EXE")) + "\ncan not be executed on HN700";
    testsupport::ModalScript script;
    script.run("Error", answer(m, "OK"));
    download(QStringLiteral("APP.EXE"));
    EXPECT_TRUE(script.finish());
    // The refusal comes before anything is sent, so the history has no line.
    EXPECT_TRUE(historyLines().isEmpty());

    const QString mb = QString::fromStdString(localPath("APP.BIN")) + "\ncan not be executed on HN700\nContinue?";
    script.run("Error", answer(mb, "Cancel"));
    download(QStringLiteral("APP.BIN"));
    EXPECT_TRUE(script.finish());
    EXPECT_FALSE(terminalHas("APP.BIN"));
    script.run("Error", answer(mb, "OK")).run("Downloading...", LetItRun);
    download(QStringLiteral("APP.BIN"));
    EXPECT_TRUE(script.finish());
    EXPECT_EQ(terminalFile("APP.BIN"), bad);
    // Sent as .BIN, the image keeps its own name and is not installed as the application.
    EXPECT_FALSE(terminalHas("MAIN.EXE"));
    EXPECT_EQ(historyLines(), (QStringList{sent("DnLoad A:\\APP.BIN"), recv("<ACK>")}));
    // The size is the plain file length. The second number, 10, is not added as it is for an
    // installed MAIN.EXE.
    EXPECT_NE(window->terminalList()->findExact(QStringLiteral("A:\\APP.BIN\v1000")), -1);
}

TEST_F(Hn700Transfer, InstallOverAnApplicationErasesBothFilesFirst) {
    const auto app = Image(1000, 1000, 20);
    writeLocal("APP.EXE", app);
    // The terminal takes MAIN.___ before the first look at it: the waiting is another case's.
    line.edit('A', [](tarvex::sim::Terminal& t) { t.applicationTakeMs = 100; });
    open();
    refreshBoth();
    // With its information file left, and without it: the terminal drops MAIN.___ once it has
    // installed a program, and a re-install must still go on.
    for (const bool withInfo : {true, false}) {
        window->history()->clearLines();
        // Each pass starts with an empty terminal, or the second would find the program and files
        // of the first.
        line.edit('A', [](tarvex::sim::Terminal& t) { t.files.clear(); });
        putTerminalFile("MAIN.EXE", std::vector<std::uint8_t>(50, 1));
        // The same form as the file an install writes: size, comma, blank, second size, here "50,
        // 0".
        if (withInfo) putTerminalFile("MAIN.___", {'5', '0', ',', ' ', '0'});
        window->command(hn700::kIdTerminalRefresh);
        testsupport::ModalScript script;
        // Cancel comes first: the 50 old bytes must still be there, which also leaves the file in
        // place for the second attempt.
        script.press("Deleting...", "Cancel");
        download(QStringLiteral("APP.EXE"));
        EXPECT_TRUE(script.finish());
        EXPECT_EQ(terminalFile("MAIN.EXE").size(), 50u);

        // The question names MAIN.EXE only. MAIN.___ is erased along with it, without a question
        // of its own.
        script.run("Deleting...", answer(QStringLiteral("Delete file before Download\nA:\\MAIN.EXE"), "OK"))
            .run("Downloading...", LetItRun);
        download(QStringLiteral("APP.EXE"));
        EXPECT_TRUE(script.finish());
        EXPECT_EQ(terminalFile("MAIN.EXE"), app) << withInfo;
        // Without the information file its erase is answered <NO>. That answer is recorded and the
        // install goes on with the same steps.
        EXPECT_EQ(historyLines(), (QStringList{sent("Delete A:\\MAIN.EXE"), recv("<ACK>"),
                                               sent("Delete A:\\MAIN.___"), recv(withInfo ? "<ACK>" : "<NO>"),
                                               sent("DnLoad A:\\MAIN.___"), recv("<ACK>"),
                                               sent("DnLoad A:\\MAIN.EXE"), recv("<ACK>")}));
        // 1000 + 20 = 1020, in place of the line of the old 50 byte program.
        EXPECT_NE(window->terminalList()->findExact(QStringLiteral("A:\\MAIN.EXE\v1020")), -1);
    }
}

TEST_F(Hn700Transfer, TargetInUseIsRefusedAndAPresentFileIsErasedFirst) {
    // The last argument marks the file as in use on the terminal. OLD.DAT is present but free, so
    // it can be erased.
    putTerminalFile("BUSY.DAT", {1}, true);
    putTerminalFile("OLD.DAT", {1, 2, 3});
    writeLocal("BUSY.DAT", {9, 9});
    writeLocal("OLD.DAT", {4, 5});
    open();
    refreshBoth();
    testsupport::ModalScript script;
    // The refusal names the local file, and there is no offer to erase the one on the terminal.
    script.run("Error", answer(QString::fromStdString(localPath("BUSY.DAT")), "OK"));
    download(QStringLiteral("BUSY.DAT"));
    EXPECT_TRUE(script.finish());
    script.run("Deleting...", answer(QStringLiteral("Delete file before Download\nA:\\OLD.DAT"), "OK"))
        .run("Downloading...", LetItRun);
    download(QStringLiteral("OLD.DAT"));
    EXPECT_TRUE(script.finish());
    EXPECT_EQ(terminalFile("OLD.DAT"), (std::vector<std::uint8_t>{4, 5}));
    // BUSY.DAT left no line: it was refused before any command. OLD.DAT shows the erase and then
    // the download.
    EXPECT_EQ(historyLines(), (QStringList{sent("Delete A:\\OLD.DAT"), recv("<ACK>"),
                                           sent("DnLoad A:\\OLD.DAT"), recv("<ACK>")}));
    EXPECT_NE(window->terminalList()->findExact(QStringLiteral("A:\\OLD.DAT\v2")), -1);
}

TEST_F(Hn700Transfer, UploadOfTheApplicationSavesUnderTheNameTyped) {
    const auto app = Image(700, 700, 0);
    putTerminalFile("MAIN.EXE", app);
    open();
    refreshBoth();
    testsupport::ModalScript script;
    // The application is uploaded under a name the user gives. The field proposes the terminal's
    // name, and the copy starts only after OK with some text in it.
    script.run("Save As...", [&](QWidget* w) {
        auto* d = qobject_cast<ui::Dialog*>(w);
        ASSERT_NE(d, nullptr);
        auto* edit = d->controlAs<QLineEdit>(3004);
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->text(), QStringLiteral("MAIN.EXE"));
        // Twelve characters hold a name of eight, the dot and an extension of three.
        EXPECT_EQ(edit->maxLength(), 12);
        // Cleared first to show that OK with an empty field leaves the window open; the same
        // window is then used with a real name.
        edit->setText(QString());
        d->command(ui::IdOk);  // empty: nothing happens
        EXPECT_TRUE(d->isVisible());
        edit->setText(QStringLiteral("MYAPP.EXE"));
        d->command(ui::IdOk);
    }).run("Uploading...", LetItRun);
    ASSERT_TRUE(select(window->terminalList(), QStringLiteral("A:\\MAIN.EXE")));
    window->command(hn700::kIdUpload);
    EXPECT_TRUE(script.finish());
    EXPECT_EQ(readLocal("MYAPP.EXE"), app);
    // The terminal's name must not turn up locally beside the one typed.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(localPath("MAIN.EXE"))));
    EXPECT_EQ(historyLines(), (QStringList{sent("UpLoad A:\\MAIN.EXE"), recv("<ACK>")}));
    // After the upload the new file's line is the selected one in the local list.
    EXPECT_TRUE(window->localList()->text(window->localList()->selectedLine()).startsWith("MYAPP.EXE\t"));

    // Present locally: "Overwrite..." with the local path; Cancel keeps the file.
    script.press("Save As...", "OK").run("Overwrite...", answer(QString::fromStdString(localPath("MAIN.EXE")), "Cancel"));
    // "Save As..." is accepted with the proposed MAIN.EXE this time, so a local file of that name
    // leads to the second question.
    writeLocal("MAIN.EXE", {1});
    // The terminal line is still selected from the first upload.
    window->command(hn700::kIdUpload);
    EXPECT_TRUE(script.finish());
    EXPECT_EQ(readLocal("MAIN.EXE"), (std::vector<std::uint8_t>{1}));
}

TEST_F(Hn700Transfer, TwoRefusedBlocksEndTheDownloadWithTimeout) {
    // With 1 KB of room the terminal takes 960 of the 3000 bytes. The next block would pass 1024
    // and is refused, and refused again when it is repeated.
    line.edit('A', [](tarvex::sim::Terminal& t) { t.capacityKb = 1; });
    writeLocal("BIG.DAT", std::vector<std::uint8_t>(3000, 5));
    open();
    refreshBoth();
    testsupport::ModalScript script;
    script.run("Downloading...", LetItRun).run("Error", answer(QStringLiteral("DnLoad "), "OK"));
    download(QStringLiteral("BIG.DAT"));
    EXPECT_TRUE(script.finish(15000));
    // The refusals have no lines of their own; the history shows the command and how it ended.
    EXPECT_EQ(historyLines(), (QStringList{sent("DnLoad A:\\BIG.DAT"), recv("<TIMEOUT>")}));
    EXPECT_EQ(terminalFile("BIG.DAT").size(), 960u);
    // The partial file was closed before the copy gave up: the terminal does not hold it in use,
    // and its line shows the size it has.
    EXPECT_NE(window->terminalList()->findExact(QStringLiteral("A:\\BIG.DAT\v960")), -1);
    // The length is the number of characters in "BIG.DAT". It is passed by address beside the
    // name.
    std::uint8_t length = 7;
    char name[TARVEX_TEXT_ROOM] = "BIG.DAT";
    // The terminal is asked over the link itself, so the answer does not depend on what the window
    // shows.
    EXPECT_EQ(Tarvex_ESC_J(&link, 'A', name, &length), TARVEX_YES);
}

TEST_F(Hn700Transfer, UnusableUploadAnswersApartDoNotEndTheCopy) {
    std::vector<std::uint8_t> data(20 * 240);
    // The values repeat only after 256 bytes, so neighbouring pieces of 240 differ: the second
    // begins with 240 * 13 = 3120, which is 48 modulo 256, and the first with 0. A block lost or
    // written twice changes the result.
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = std::uint8_t(i * 13);
    putTerminalFile("LONG.DAT", data);
    open();
    refreshBoth();
    // The terminal refuses the block after the 2nd and after the 15th step once each (its file
    // is shut for one question): single failures far apart, as a lossy line gives them.
    testsupport::ModalScript script;
    // The handler and its timer hold these three by reference. They live in the test's scope, past
    // finish(), where the window has ended.
    std::uint64_t seen = 0;
    int steps = 0;
    bool shut = false;
    script.run("Uploading...", [&](QWidget* w) {
        // Watches the line between the window's steps (both run on this thread).
        seen = line.stats().framesIn;
        // The timer belongs to the progress window and ends with it, so it can not fire after the
        // copy.
        auto* watch = new QTimer(w);
        QObject::connect(watch, &QTimer::timeout, w, [&] {
            const std::uint64_t now = line.stats().framesIn;
            // No new frame means the window has not moved on. Without this the steps would count
            // timer ticks.
            if (now == seen) return;
            seen = now;
            ++steps;
            line.edit('A', [&](tarvex::sim::Terminal& t) {
                using Mode = tarvex::sim::Terminal::OpenFile::Mode;
                // At step 2 the file is shut and the flag below becomes true; at step 3 it is set
                // back to Reading and the flag becomes false. The same happens at 15 and 16. In
                // all other steps the mode is left as it is.
                t.open.mode = shut ? Mode::Reading : (steps == 2 || steps == 15) ? Mode::None : t.open.mode;
            });
            shut = !shut && (steps == 2 || steps == 15);
        });
        // Much shorter than a user would notice, so that a step is seen before the next question
        // goes out.
        watch->start(2);
    });
    ASSERT_TRUE(select(window->terminalList(), QStringLiteral("A:\\LONG.DAT")));
    window->command(hn700::kIdUpload);
    EXPECT_TRUE(script.finish(20000));
    EXPECT_EQ(readLocal("LONG.DAT"), data);
    // The two failed questions are made good inside the copy and leave no trace in the history.
    EXPECT_EQ(historyLines(), (QStringList{sent("UpLoad A:\\LONG.DAT"), recv("<ACK>")}));
}

TEST_F(Hn700Transfer, ALinkInTheLocalFolderIsAskedAboutAndNeverWrittenThrough) {
    putTerminalFile("UP.DAT", {'n', 'e', 'w'});
    QTemporaryDir outside;
    // The target does not exist, so the link is broken. QFile::exists() follows links and would
    // say there is nothing here.
    ASSERT_TRUE(QFile::link(outside.filePath(QStringLiteral("UP.DAT")), QString::fromStdString(localPath("UP.DAT"))));
    open();
    refreshBoth();
    testsupport::ModalScript script;
    script.run("Overwrite...", answer(QString::fromStdString(localPath("UP.DAT")), "OK")).run("Uploading...", LetItRun);
    ASSERT_TRUE(select(window->terminalList(), QStringLiteral("A:\\UP.DAT")));
    window->command(hn700::kIdUpload);
    EXPECT_TRUE(script.finish()) << "the broken link is something there: it is asked about";
    EXPECT_FALSE(QFile::exists(outside.filePath(QStringLiteral("UP.DAT")))) << "nothing written outside";
    // The link itself was replaced by a plain file, and the new bytes are in the folder.
    EXPECT_FALSE(QFileInfo(QString::fromStdString(localPath("UP.DAT"))).isSymLink());
    EXPECT_EQ(readLocal("UP.DAT"), (std::vector<std::uint8_t>{'n', 'e', 'w'}));
}

TEST_F(Hn700Transfer, ACopyThatCannotTakeItsPlaceIsAFailedWrite) {
    putTerminalFile("UP.DAT", {'n', 'e', 'w'});
    // A directory holds the name. The file can be received, but can not be put in its place.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("UP.DAT")));
    open();
    refreshBoth();
    testsupport::ModalScript script;
    // The three windows come in this order: the failure shows up only after the progress window,
    // when the copy is to take its name.
    script.press("Overwrite...", "OK").run("Uploading...", LetItRun).run("Error", answer(QStringLiteral("File write"), "OK"));
    ASSERT_TRUE(select(window->terminalList(), QStringLiteral("A:\\UP.DAT")));
    window->command(hn700::kIdUpload);
    EXPECT_TRUE(script.finish());
    EXPECT_TRUE(QFileInfo(QString::fromStdString(localPath("UP.DAT"))).isDir());
    // Directories and hidden entries are listed too: the directory is untouched and no temporary
    // file stays beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"UP.DAT"});
    EXPECT_TRUE(historyLines().contains(recv(QStringLiteral("File write"))));
}

TEST_F(Hn700Transfer, AbsentTerminalFileIsRefusedOnUpload) {
    // The line comes from the host and there is no refresh, so the list offers a file the terminal
    // does not have.
    hostTerminals->addLine(QStringLiteral("A:\\GONE.DAT\v5"));
    open();
    testsupport::ModalScript script;
    // The error names the terminal's file, as that is the one missing. No progress window is
    // announced, because the copy does not start.
    script.run("Error", answer(QStringLiteral("A:\\GONE.DAT"), "OK"));
    ASSERT_TRUE(select(window->terminalList(), QStringLiteral("A:\\GONE")));
    window->command(hn700::kIdUpload);
    EXPECT_TRUE(script.finish());
    EXPECT_FALSE(QFile::exists(QString::fromStdString(localPath("GONE.DAT"))));
}

}  // namespace
