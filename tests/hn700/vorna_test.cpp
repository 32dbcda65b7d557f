// VORNA.TAB: the erase that keeps the form, the check before a download and the conversion
// offered after an upload.
#include "hn700_fixture.h"

#include "vorna_sample.h"
#include "vornaconv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Leaves a progress window alone until the copy closes it.
void LetItRun(QWidget*) {}

class Hn700Vorna : public Hn700Test {
protected:
    // The base sets up the fixture first; the wait for the format is changed on top of that.
    void SetUp() override {
        Hn700Test::SetUp();
        timing.formatWaitLimitMs = 5000;
    }
    // Needs an open window whose terminal list has a VORNA.TAB line. It only starts the delete, so
    // the questions that follow must be set in the script beforehand.
    void deleteVorna() {
        ASSERT_TRUE(select(window->terminalList(), QStringLiteral("A:\\VORNA.TAB")));
        window->command(hn700::kIdTerminalDelete);
    }
    // A well-formed file with the demo format and the given number of records.
    std::vector<std::uint8_t> sample(std::size_t records) {
        return vorna_sample::sampleFile(vorna_sample::demoFormat(), records);
    }
};

const QString kKeep = QStringLiteral("Keep the Format of Vorna on A:\\?");

TEST_F(Hn700Vorna, EraseKeepsTheFormatBlock) {
    const auto file = sample(30);
    putTerminalFile("VORNA.TAB", file);
    // The host hands over the line, so the tests here can delete without a refresh.
    hostTerminals->addLine(QStringLiteral("A:\\VORNA.TAB\v") + QString::number(file.size()));
    open();
    testsupport::ModalScript script;
    // Two questions in turn: the usual one for the erase, then the one about the format.
    script.run("Deleting...", answer(QStringLiteral("A:\\VORNA.TAB"), "OK"))
        .run("VORNA.TAB", answer(kKeep, "Yes"));
    deleteVorna();
    EXPECT_TRUE(script.finish(10000));
    // The order matters: the block is read while the file still exists, then the file is erased,
    // and only then is the block written back.
    EXPECT_EQ(historyLines(), (QStringList{sent("Load A:\\VORNA.TAB"), recv("<ACK>"),
                                           sent("Delete A:\\VORNA.TAB"), recv("<ACK>"),
                                           sent("Save A:\\VORNA.TAB"), recv("<ACK>")}));
    const auto kept = terminalFile("VORNA.TAB");
    // What stays is the first 1056 bytes, unchanged. The 30 records behind them are gone.
    EXPECT_EQ(kept, std::vector<std::uint8_t>(file.begin(), file.begin() + 1056));
    // The old line is replaced and not doubled, and shows the new size.
    EXPECT_EQ(window->terminalList()->lines(), (QStringList{"A:\\VORNA.TAB\v1056"}));
}

TEST_F(Hn700Vorna, NoErasesWithoutReading) {
    putTerminalFile("VORNA.TAB", sample(3));
    hostTerminals->addLine(QStringLiteral("A:\\VORNA.TAB\v1200"));
    open();
    testsupport::ModalScript script;
    script.press("Deleting...", "OK").run("VORNA.TAB", answer(kKeep, "No"));
    deleteVorna();
    EXPECT_TRUE(script.finish());
    EXPECT_FALSE(terminalHas("VORNA.TAB"));
    // With "No" there is nothing to keep, so there is neither a "Load" before the erase nor a
    // "Save" after it.
    EXPECT_EQ(historyLines(), (QStringList{sent("Delete A:\\VORNA.TAB"), recv("<ACK>")}));
    EXPECT_TRUE(window->terminalList()->lines().isEmpty());
}

TEST_F(Hn700Vorna, BlockThatCannotBeKeptAsksBeforeErasing) {
    vorna_sample::Block bad = vorna_sample::formatBlock(vorna_sample::demoFormat());
    bad[26] = 0;  // no field
    // Makes sure the changed block is really refused by the check; otherwise the second case would
    // test the good path.
    ASSERT_EQ(VornaCheck(bad.data()), 0);
    // Two ways to fail, each with its own question. The first file has 500 bytes, less than the
    // 1056 of a block, so it can not be loaded. The second has a whole block that does not pass
    // the check.
    struct Case {
        std::vector<std::uint8_t> file;
        QString question;
    } cases[] = {
        {std::vector<std::uint8_t>(500, 1), QStringLiteral("Load the Format of Vorna on A:\\\nVORNA.TAB")},
        {std::vector<std::uint8_t>(bad.begin(), bad.end()), QStringLiteral("Wrong Format of Vorna on A:\\\nVORNA.TAB")},
    };
    open();
    for (const Case& c : cases) {
        // File, list and history are set anew for each case, as the round before ended with the
        // file erased.
        putTerminalFile("VORNA.TAB", c.file);
        window->terminalList()->clearLines();
        window->terminalList()->addLine(QStringLiteral("A:\\VORNA.TAB\v1"));
        window->history()->clearLines();
        testsupport::ModalScript script;
        // The third window is the extra question. It comes after the block was read and before the
        // erase, so "No" still saves the file.
        script.press("Deleting...", "OK").press("VORNA.TAB", "Yes").run("Deleting...", answer(c.question, "No"));
        deleteVorna();
        EXPECT_TRUE(script.finish(10000));
        EXPECT_EQ(terminalFile("VORNA.TAB"), c.file);
        // Both cases are recorded as <ERROR>, and no "Delete" follows.
        EXPECT_EQ(historyLines(), (QStringList{sent("Load A:\\VORNA.TAB"), recv("<ERROR>")}));
        // Yes erases without keeping anything.
        script.press("Deleting...", "OK").press("VORNA.TAB", "Yes").press("Deleting...", "Yes");
        deleteVorna();
        EXPECT_TRUE(script.finish(10000));
        EXPECT_FALSE(terminalHas("VORNA.TAB"));
        // The first two lines belong to the attempt answered "No". There is no "Save" at the end,
        // since there was no usable block to write back.
        EXPECT_EQ(historyLines().mid(2), (QStringList{sent("Load A:\\VORNA.TAB"), recv("<ERROR>"),
                                                      sent("Delete A:\\VORNA.TAB"), recv("<ACK>")}));
    }
}

TEST_F(Hn700Vorna, UploadOffersTheConversion) {
    putTerminalFile("VORNA.TAB", sample(12));
    // VORNA.TXT is a broken link out of the folder: the text takes its place, not its target's.
    QTemporaryDir outside;
    // The target is missing, so the link is broken, and anything written through it would appear
    // in the other directory.
    ASSERT_TRUE(QFile::link(outside.filePath(QStringLiteral("VORNA.TXT")), QString::fromStdString(localPath("VORNA.TXT"))));
    // The name is in lower case here. It is still taken for VORNA.TAB, and the question and
    // history show it in upper case.
    hostTerminals->addLine(QStringLiteral("A:\\vorna.tab\v1920"));
    open();
    testsupport::ModalScript script;
    script.run("Uploading...", LetItRun).run("VORNA.TAB", answer(QStringLiteral("Convert VORNA.TAB to VORNA.TXT"), "OK"));
    ASSERT_TRUE(select(window->terminalList(), QStringLiteral("A:\\vorna")));
    window->command(hn700::kIdUpload);
    EXPECT_TRUE(script.finish(10000));
    EXPECT_EQ(readLocal("VORNA.TAB"), sample(12));
    // The conversion has its own pair of lines after the upload, with the number of records: 12,
    // as put into the sample.
    EXPECT_EQ(historyLines(), (QStringList{sent("UpLoad A:\\VORNA.TAB"), recv("<ACK>"),
                                           sent("Converted Records=12"), recv("<ACK>")}));
    ASSERT_TRUE(QFile::exists(QString::fromStdString(localPath("VORNA.TXT"))));
    EXPECT_NE(window->localList()->findPrefix(QStringLiteral("VORNA.TXT\t")), -1);
    // exists() alone would also accept a link with a good target, so the kind of file is checked
    // separately.
    EXPECT_FALSE(QFileInfo(QString::fromStdString(localPath("VORNA.TXT"))).isSymLink());
    EXPECT_FALSE(QFile::exists(outside.filePath(QStringLiteral("VORNA.TXT")))) << "nothing written outside";
    // Exactly the two files: the conversion leaves no temporary file, hidden ones included.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), (QStringList{"VORNA.TAB", "VORNA.TXT"}));
    EXPECT_NE(window->localList()->findPrefix(QStringLiteral("VORNA.TAB\t")), -1);

    // Declined: nothing more recorded.
    QFile::remove(QString::fromStdString(localPath("VORNA.TAB")));
    // VORNA.TAB was removed so that the second upload does not ask about overwriting, and the
    // history is emptied to show this upload only.
    window->history()->clearLines();
    script.run("Uploading...", LetItRun).press("VORNA.TAB", "Cancel");
    window->command(hn700::kIdUpload);
    EXPECT_TRUE(script.finish(10000));
    EXPECT_EQ(historyLines(), (QStringList{sent("UpLoad A:\\VORNA.TAB"), recv("<ACK>")}));
}

TEST_F(Hn700Vorna, UploadedFileThatIsNoVornaFileIsNotOffered) {
    // Forty bytes are too few for a format block. The name alone is not enough for the offer.
    putTerminalFile("VORNA.TAB", std::vector<std::uint8_t>(40, 3));
    hostTerminals->addLine(QStringLiteral("A:\\VORNA.TAB\v40"));
    open();
    testsupport::ModalScript script;
    script.run("Uploading...", LetItRun);
    ASSERT_TRUE(select(window->terminalList(), QStringLiteral("A:\\VORNA")));
    window->command(hn700::kIdUpload);
    EXPECT_TRUE(script.finish(10000));
    // An offer would come after the progress window has closed, so a little time is given before
    // counting windows nobody announced.
    QTest::qWait(200);
    EXPECT_EQ(script.unexpected(), 0);
    EXPECT_EQ(historyLines(), (QStringList{sent("UpLoad A:\\VORNA.TAB"), recv("<ACK>")}));
}

TEST_F(Hn700Vorna, LocalFileIsCheckedBeforeDownload) {
    // Long enough for a block but filled with 9s, so it is the content that is refused and not the
    // length.
    writeLocal("VORNA.TAB", std::vector<std::uint8_t>(2000, 9));
    open();
    window->command(hn700::kIdTerminalRefresh);
    window->command(hn700::kIdLocalRefresh);
    testsupport::ModalScript script;
    // Here the question's words are the window's title and the local path is its text.
    script.run("Wrong Format of Vorna on ", answer(QString::fromStdString(localPath("VORNA.TAB")), "OK"));
    ASSERT_TRUE(select(window->localList(), QStringLiteral("VORNA.TAB\t")));
    window->command(hn700::kIdDownload);
    EXPECT_TRUE(script.finish());
    EXPECT_FALSE(terminalHas("VORNA.TAB"));

    const auto good = sample(4);
    // Written without a refresh, under the line still selected. The file has to be read again at
    // each download; a remembered result would refuse it.
    writeLocal("VORNA.TAB", good);
    script.run("Downloading...", LetItRun);
    window->command(hn700::kIdDownload);
    EXPECT_TRUE(script.finish(10000));
    EXPECT_EQ(terminalFile("VORNA.TAB"), good);
    // The refused attempt left no line, because the check comes before anything is sent.
    EXPECT_EQ(historyLines(), (QStringList{sent("DnLoad A:\\VORNA.TAB"), recv("<ACK>")}));
}

}  // namespace
