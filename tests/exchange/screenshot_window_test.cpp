// Draws the main window connected to the demo line, normal and widened, into
// build/screenshots/. docs/screenshots/main-window-connected.png is a copy of the first.
#include "exchange_fixture.h"

#include "progress_dialog.h"
#include "screenshot.h"
#include "ui/progress_bar.h"

#include <QImage>
#include <QPixmap>

namespace {

// Grabs widgets as images, saves them for the documentation and compares them to show that
// widening a list changes the window and undoing it restores the picture exactly. The demo line
// and the local files must be ready before connecting, since the lists are filled from them.
QImage Shot(QWidget& w, const char* name) {
    const QImage image = w.grab().toImage();
    image.save(testsupport::ScreenshotPath(QLatin1String(name)));
    return image;
}

}  // namespace

TEST_F(ExchangeWindow, ScreenshotsOfTheConnectedWindow) {
    tarvex::sim::Scenario::demo(line);
    writeLocal("POLL.DAT", std::string(512, 'p'));
    writeLocal("DEMO.EXE", std::string(2048, 'x'));
    writeLocal("readme.txt", "Local files beside the terminals.\n");
    connect("ABCDE");
    window->setWindowTitle(QStringLiteral("Demo line"));
    window->RecordHistory(QStringLiteral("Connect"), std::nullopt, TARVEX_ACK);
    host::RefreshAfterConnect(*window);
    ASSERT_GT(terminal()->count(), 5);
    ASSERT_EQ(local()->count(), 3);
    terminal()->setSelectedLine(1);

    const QImage normal = Shot(*window, "main-window-connected.png");
    window->command(host::kIdToggleTerminal);
    const QImage wideTerminal = Shot(*window, "main-window-terminal-widened.png");
    window->command(host::kIdToggleTerminal);
    window->command(host::kIdToggleLocal);
    const QImage wideLocal = Shot(*window, "main-window-local-widened.png");
    window->command(host::kIdToggleLocal);
    EXPECT_NE(normal, wideTerminal);
    EXPECT_NE(normal, wideLocal);
    // Each widening was toggled twice, so the window must match the first picture pixel for pixel.
    EXPECT_EQ(Shot(*window, "main-window-connected-again.png"), normal);

    // The progress window halfway through a download.
    QImage progress;
    testsupport::ModalScript script;
    // Registered before the download starts, because the command returns only after the progress
    // window has closed.
    script.run(QStringLiteral("Downloading..."), [&](QWidget* w) {
        auto* dialog = qobject_cast<host::ProgressDialog*>(w);
        // An ASSERT in here leaves only the lambda; the null check on the picture at the end
        // catches that too.
        ASSERT_NE(dialog, nullptr);
        // DEMO.EXE has 2048 bytes, so 1024 is half of it.
        ASSERT_TRUE(testsupport::waitFor([&] { return dialog->bar()->done() >= 1024; }, 10000));
        progress = Shot(*w, "progress-download.png");
        testsupport::findButton(w, QStringLiteral("Stop"))->click();
    });
    select(local(), QStringLiteral("DEMO.EXE\t"));
    select(terminal(), QStringLiteral("B:\\\r"));
    window->command(host::kIdDownload);
    EXPECT_TRUE(script.finish(20000));
    EXPECT_FALSE(progress.isNull());
}
