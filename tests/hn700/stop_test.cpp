// "Stop" in the progress window, and a directory chosen in the plug-in reaching the host.
#include "hn700_fixture.h"

#include "progress_dialog.h"

#include "ui/line_call.h"
#include "window_clicks.h"

#include <QDir>
#include <QFile>

namespace {

// Presses "Stop" once the first block has gone.
testsupport::ModalScript::Handler StopAfterFirstBlock(QString* from) {
    // The pointer is captured, not the string: the handler writes through it when the window comes
    // up, so the caller's QString has to outlive the script's run.
    return [from](QWidget* w) {
        auto* d = qobject_cast<ui::Dialog*>(w);
        // A failed ASSERT returns from this handler alone. The test goes on, with the progress
        // window not stopped.
        ASSERT_NE(d, nullptr);
        *from = d->control(hn700::ProgressDialog::IdFrom)->toolTip();
        // The wait runs the event loop, so the copy goes on meanwhile. It has to be long enough
        // for one block and shorter than the whole copy; the size checks in the first test fail if
        // either does not hold.
        QTest::qWait(120);
        const QByteArray shots = qgetenv("HN700_SCREENSHOTS");
        // The picture is taken only when the variable names a directory; a plain run writes
        // nothing.
        if (!shots.isEmpty())
            d->grab().save(QDir(QString::fromLocal8Bit(shots)).filePath(QStringLiteral("hn700-progress.png")));
        d->command(hn700::ProgressDialog::IdStop);
    };
}

// Both directions are stopped with the same handler, because the outcome differs: a stopped
// download leaves its first blocks on the terminal, a stopped upload leaves nothing in the local
// folder.
TEST_F(Hn700Test, StoppedDownloadKeepsThePartAndStoppedUploadDeletesIt) {
    writeLocal("BIG.DAT", std::vector<std::uint8_t>(6000, 1));
    putTerminalFile("LONG.DAT", std::vector<std::uint8_t>(20000, 2));
    open();
    window->command(hn700::kIdTerminalRefresh);
    window->command(hn700::kIdLocalRefresh);
    testsupport::ModalScript script;
    QString from;
    // The handler is set before the command, as the progress window comes up while the copy is
    // under way.
    script.run("Downloading...", StopAfterFirstBlock(&from));
    // The tab ends the name in a local line, so a longer name with the same beginning can not
    // match.
    ASSERT_TRUE(select(window->localList(), QStringLiteral("BIG.DAT\t")));
    ASSERT_TRUE(select(window->terminalList(), QStringLiteral("A:\\")));
    window->command(hn700::kIdDownload);
    EXPECT_TRUE(script.finish());
    // In a download "from" is the full local path; in the upload below it is the bare file name.
    EXPECT_EQ(from.toStdString(), localPath("BIG.DAT"));
    const auto part = terminalFile("BIG.DAT");
    // More than nothing and less than 6000 bytes shows that "Stop" came in the middle of the copy.
    // An exact size would depend on how fast the blocks go.
    EXPECT_GT(part.size(), 0u);
    EXPECT_LT(part.size(), 6000u);
    // The expected line is built from the size found on the terminal, so the list has to show the
    // part as it is and not the 6000 bytes of the source.
    EXPECT_NE(window->terminalList()->findExact(QStringLiteral("A:\\BIG.DAT\v") + QString::number(part.size())), -1);
    EXPECT_EQ(historyLines(), (QStringList{sent("DnLoad A:\\BIG.DAT"), recv("<STOPPED>")}));

    // Cleared so that the last comparison sees the lines of the upload alone.
    window->history()->clearLines();
    script.run("Uploading...", StopAfterFirstBlock(&from));
    ASSERT_TRUE(select(window->terminalList(), QStringLiteral("A:\\LONG.DAT")));
    window->command(hn700::kIdUpload);
    EXPECT_TRUE(script.finish());
    EXPECT_EQ(from, QStringLiteral("LONG.DAT"));
    // Both the folder and the list are looked at: a file that is gone but still listed would be an
    // error too.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(localPath("LONG.DAT"))));
    EXPECT_EQ(window->localList()->findPrefix(QStringLiteral("LONG.DAT\t")), -1);
    EXPECT_EQ(historyLines(), (QStringList{sent("UpLoad A:\\LONG.DAT"), recv("<STOPPED>")}));
}

TEST_F(Hn700Test, StoppedOrFailedUploadKeepsTheOldLocalFile) {
    putTerminalFile("LONG.DAT", std::vector<std::uint8_t>(20000, 2));
    // Three bytes that can not be taken for the start of the upload, which is all 2s.
    writeLocal("LONG.DAT", {'o', 'l', 'd'});
    open();
    window->command(hn700::kIdTerminalRefresh);
    window->command(hn700::kIdLocalRefresh);
    // The lines are kept from before the first attempt. Neither way of ending may change a name,
    // date or size in them.
    const QStringList before = window->localList()->lines();
    QString from;
    // Stopped; and ended by the retry limit when the terminal shuts its file after a block.
    const testsupport::ModalScript::Handler shutAfterFirstBlock = [&](QWidget* w) {
        auto* d = qobject_cast<ui::Dialog*>(w);
        ASSERT_NE(d, nullptr);
        QTest::qWait(120);
        // Resetting the open file leaves the terminal with nothing to read from, so the questions
        // for further blocks fail until the copy gives up.
        line.edit('A', [](tarvex::sim::Terminal& t) { t.open = {}; });
    };
    // The second pass works on what the first one left behind, so the stopped copy must also have
    // left the folder and the terminal fit for another upload.
    for (const bool stop : {true, false}) {
        window->history()->clearLines();
        testsupport::ModalScript script;
        // The question comes in both passes, since the old file is still there. It is answered OK,
        // so keeping the old bytes is due to the failed copy and not to a refusal.
        script.press("Overwrite...", "OK");
        if (stop)
            script.run("Uploading...", StopAfterFirstBlock(&from));
        else
            script.run("Uploading...", shutAfterFirstBlock).press("Error", "OK");
        ASSERT_TRUE(select(window->terminalList(), QStringLiteral("A:\\LONG.DAT")));
        window->command(hn700::kIdUpload);
        // Ten seconds leave room for the retries of the second pass.
        EXPECT_TRUE(script.finish(10000)) << stop;
        EXPECT_EQ(readLocal("LONG.DAT"), (std::vector<std::uint8_t>{'o', 'l', 'd'})) << stop;
        // Hidden files are listed as well, so a temporary file with a leading dot would be found.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("LONG.DAT")})
            << "no partial file behind";
        EXPECT_EQ(window->localList()->lines(), before) << stop;
        EXPECT_EQ(historyLines().value(1), recv(stop ? QStringLiteral("<STOPPED>") : QStringLiteral("<TIMEOUT>")));
    }
}

// The second click of a double click on "->" comes while the first click's copy is in a line
// call: dropped, so one copy runs and the file arrives whole (two copies would take alternate
// blocks of the one read the terminal keeps).
TEST_F(Hn700Test, DoubleClickOnUploadCopiesOnce) {
    std::vector<std::uint8_t> data(1251);
    // The bytes run a, f, k, p and so on and repeat after 26, as 5 and 26 have no common factor. A
    // block lost or put elsewhere shows in the comparison unless it is shifted by a multiple of
    // 26.
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>('a' + (i * 5) % 26);
    putTerminalFile("SHIFTS.DAT", data);
    open();
    window->command(hn700::kIdTerminalRefresh);
    window->command(hn700::kIdLocalRefresh);
    ASSERT_TRUE(select(window->terminalList(), QStringLiteral("A:\\SHIFTS.DAT")));
    // The delay keeps the first click's line call open long enough for the second click to fall
    // into it.
    tarvex::sim::Faults slow;
    slow.delay = 1.0;
    slow.delayMs = 150;
    line.setFaults(slow);
    testsupport::ModalScript script;
    // One progress window is announced. A second one would be counted by unexpected().
    script.run("Uploading...", [](QWidget*) {});
    auto* upload = window->control(hn700::kIdUpload);
    ASSERT_NE(upload, nullptr);
    const bool secondInCall = testsupport::DoubleClickDuringCall(window.get(), upload);
    EXPECT_TRUE(script.finish(30000));
    // Without this the test could pass with the second click arriving after the call, where it
    // proves nothing.
    EXPECT_TRUE(secondInCall);
    EXPECT_EQ(script.unexpected(), 0) << "a second copy window";
    EXPECT_EQ(readLocal("SHIFTS.DAT"), data);
    // The history is the other witness: two copies would leave two "UpLoad" lines.
    EXPECT_EQ(historyLines().filter(QStringLiteral("UpLoad A:\\SHIFTS.DAT")).size(), 1);
}

TEST_F(Hn700Test, ChosenDirectoryReachesTheHostAndTheLocation) {
    QDir(dir.path()).mkdir(QStringLiteral("sub"));
    writeLocal("sub/IN.TXT", {1});
    // The path ends in the platform's separator, and the same form is expected in the location,
    // the edit field and the host.
    const std::string sub = localDir() + "sub" + static_cast<char>(QDir::separator().toLatin1());
    open();
    testsupport::ModalScript script;
    // The handler types the path and confirms in place of a user picking the directory.
    script.run("Choose Directory...", [&](QWidget* w) {
        auto* d = qobject_cast<ui::Dialog*>(w);
        ASSERT_NE(d, nullptr);
        d->controlAs<QLineEdit>(3000)->setText(QString::fromStdString(sub));
        d->command(ui::IdOk);
    }).run("Refresh...", [](QWidget*) {});  // the posted local refresh runs by itself
    window->command(hn700::kIdChoose);
    EXPECT_TRUE(script.finish());
    // The location is already changed while the window is still open; the host's own edit field is
    // checked after closing.
    EXPECT_EQ(std::string(core::FieldText(location.directory)), sub);
    EXPECT_EQ(window->directoryEdit()->text().toStdString(), sub);
    // The posted local refresh lists the new directory.
    EXPECT_TRUE(testsupport::waitFor([&] { return window->localList()->findPrefix(QStringLiteral("IN.TXT\t")) >= 0; }));
    // Closing the window writes back to the host, so the two checks below have to come after it.
    window.reset();
    EXPECT_EQ(hostEdit->text().toStdString(), sub);
    EXPECT_EQ(hostLocals->count(), 1);
}

}  // namespace
