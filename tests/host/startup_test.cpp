/*
 * Runs the whole application from start to exit against a configuration file in a temporary
 * directory, and tests the splash dialog by itself. Each startup test writes its file, queues the
 * input that will end the run, calls RunTarvexApp, which blocks until then, and compares the bytes
 * left on disk. The splash tests call exec or show directly and need no configuration.
 */
#include "modal_script.h"
#include "screenshot.h"
#include "splash_dialog.h"
#include "startup.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPixmap>
#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Reads in binary mode, so no byte is translated. A file that cannot be opened gives an empty
// vector, which then fails the comparison with the expected bytes.
std::vector<char> slurp(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

class StartupTest : public testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running at the same time out of each other's
        // directory; remove_all clears what an earlier process with the same id may have left.
        dir = fs::temp_directory_path() / ("tarvex-startup-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        options.paths.beside = (dir / "TarvexApp.cfg").string();
        options.paths.user = (dir / "user" / "TarvexApp.cfg").string();
        // Off by default, so that a test has only the main window to answer; the one that wants
        // the splash turns it on.
        options.splash = false;
    }
    void TearDown() override { fs::remove_all(dir); }
    void writeBytes(const std::vector<char>& b) {
        std::ofstream f(options.paths.beside, std::ios::binary);
        f.write(b.data(), static_cast<std::streamsize>(b.size()));
    }

    fs::path dir;
    host::StartupOptions options;
};

// Takes the place of the library's init function and reports failure, which is 0.
int TARVEX_CALL failingInit(TarvexContext*) { return 0; }

TEST_F(StartupTest, LinkLibraryFailureEndsSilentlyAndLeavesTheFile) {
    // 100 bytes is too short for a configuration, and a normal exit would replace such a file with
    // a full one. Finding it unchanged shows that the failed start wrote nothing.
    const std::vector<char> shortFile(100, 'k');
    writeBytes(shortFile);
    options.init = failingInit;
    options.splash = true;
    testsupport::ModalScript script;  // only the splash may open
    script.run("Tarvex Comm Manager", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); });
    EXPECT_EQ(host::RunTarvexApp(options), 0);
    EXPECT_EQ(script.pending(), 0);
    EXPECT_EQ(slurp(options.paths.beside), shortFile);
}

TEST_F(StartupTest, ConfigurationSurvivesAStartStopCycleByteForByte) {
    std::vector<char> bytes(31332);
    // The pattern repeats every 251 bytes, which does not divide evenly into power-of-two blocks,
    // so a shifted or repeated block would show in the comparison.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i % 251);
    bytes[0] = 3, bytes[1] = bytes[2] = bytes[3] = 0;
    writeBytes(bytes);
    testsupport::ModalScript script;
    script.press("Welcome", "Exit");
    EXPECT_EQ(host::RunTarvexApp(options), 0);
    EXPECT_EQ(script.pending(), 0);
    EXPECT_EQ(slurp(options.paths.beside), bytes);
}

TEST_F(StartupTest, ShortFileIsReplacedByAFullOneAtExit) {
    // One byte short of the full 31332. None of the short content is kept: the file written at
    // exit is all zeros.
    writeBytes(std::vector<char>(31331, 'q'));
    testsupport::ModalScript script;
    script.press("Welcome", "Exit");
    host::RunTarvexApp(options);
    EXPECT_EQ(slurp(options.paths.beside), std::vector<char>(31332, 0));
}

TEST(Splash, ClosesAtItsThirdTickOrAClickOrAKey) {
    {
        host::SplashDialog splash;
        QElapsedTimer t;
        t.start();
        splash.exec();
        EXPECT_EQ(splash.ticks(), 3);
        EXPECT_GE(t.elapsed(), 2500);
    }
    struct Case { const char* what; std::function<void(QWidget*)> act; } cases[] = {
        {"click", [](QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(20, 20)); }},
        {"enter", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Return); }},
        {"escape", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); }},
    };
    for (const auto& c : cases) {
        // The input closes it at once: no tick comes after it. The script may come a tick or two
        // late on a busy machine, but while the splash is up, before the third.
        host::SplashDialog splash;
        // Stays -1 if the script never reaches the dialog. That passes the "less than 3" check but
        // fails the comparison with ticks(), so a missed input is still noticed.
        int ticksBefore = -1;
        testsupport::ModalScript script;
        script.run("Tarvex Comm Manager", [&](QWidget* w) {
            ticksBefore = splash.ticks();
            c.act(w);
        });
        splash.exec();
        EXPECT_LT(ticksBefore, 3) << c.what;
        EXPECT_EQ(splash.ticks(), ticksBefore) << c.what;
    }
}

// Every text of the splash shows whole within its label: one line that fits its width, or wrapped
// lines that fit its height. Run at 100% and, by a second suite entry, at 200% (QT_SCALE_FACTOR);
// the drawing goes to screenshots/splash-<percent>.png.
TEST(Splash, TheWholeTextShows) {
    host::SplashDialog splash;
    splash.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&splash));
    const QPixmap shot = splash.grab();
    const int percent = qRound(shot.devicePixelRatio() * 100);
    ASSERT_TRUE(shot.save(testsupport::ScreenshotPath(QStringLiteral("splash-%1.png").arg(percent))));
    int texts = 0;
    for (const QLabel* label : splash.findChildren<QLabel*>()) {
        if (label->text().isEmpty()) continue;
        ++texts;
        const QRect room = label->contentsRect();
        const QFontMetrics fm(label->font());
        // With wrapping, the text is laid out within the label's width and grows downwards, so the
        // height check catches an overflow. Without it the text stays on its line and the width
        // check does.
        const QRect needed = fm.boundingRect(room, (label->wordWrap() ? Qt::TextWordWrap : 0) | label->alignment(),
                                             label->text());
        EXPECT_LE(needed.width(), room.width()) << label->text().toStdString() << " at " << percent << "%";
        EXPECT_LE(needed.height(), room.height()) << label->text().toStdString() << " at " << percent << "%";
        EXPECT_TRUE(splash.rect().contains(label->geometry())) << label->text().toStdString();
    }
    // Guards against a loop that found no labels and so checked nothing.
    EXPECT_EQ(texts, 2);
    splash.hide();
}

}  // namespace
