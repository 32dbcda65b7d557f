// The ToolBox window against real plug-in libraries: discovery, the model selection, the
// cells, starting a plug-in and giving the main window back.
#include "loaded_library.h"
#include "toolbox_fixture.h"

#include <QFile>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

#include <functional>

namespace {

// Keeps what follows the last slash, so "/tmp/x/TbAlpha.so" becomes "TbAlpha.so" and the
// expectations do not depend on the temporary folder's name.
QStringList fileNames(const QStringList& paths) {
    QStringList out;
    for (const QString& p : paths) out << p.section('/', -1);
    return out;
}

// True when a library of the folder is mapped into the process.
bool mapped(const QString& folder) { return testsupport::LibraryOfFolderLoaded(folder); }

// Installed in the order Beta, Alpha but expected as Alpha, Beta: the cells do not follow the
// order of installation. Both plug-ins bring KV450, so both have a cell under that one line.
TEST_F(ToolBoxTest, TwoPluginsOfOneModelGiveOneLineAndTwoCells) {
    install({"TbBeta", "TbAlpha"});
    openMainWindow();
    auto box = toolBox();
    // Beta's "KV45" begins "KV450", which Alpha (read first) brought: not added again.
    EXPECT_EQ(box->modelList()->lines(), QStringList({"KV450", "Modem"}));
    // A new window selects the first model by itself, which fills the cells, but leaves the choice
    // of a plug-in to the user.
    EXPECT_EQ(box->modelList()->selectedLine(), 0);
    EXPECT_EQ(fileNames(box->pluginList()->lines()), QStringList({Lib("TbAlpha"), Lib("TbBeta")}));
    EXPECT_EQ(box->pluginList()->selectedLine(), -1);
    // Read, drawn or not, no library stays loaded.
    EXPECT_FALSE(mapped(folder.path()));
}

// The reverse of the case above: a name is dropped when a listed one begins with it, and "KV45"
// does not begin with "KV4500", so both lines stay. The selected line is KV45, and the KV4500
// plug-in gets no cell under it.
TEST_F(ToolBoxTest, ALongerNameIsAddedWhenTheShorterCameFirst) {
    install({"TbKv45", "TbKv4500"});
    openMainWindow();
    auto box = toolBox();
    EXPECT_EQ(box->modelList()->lines(), QStringList({"KV45", "KV4500"}));
    EXPECT_EQ(fileNames(box->pluginList()->lines()), QStringList({Lib("TbKv45")}));
}

TEST_F(ToolBoxTest, CandidatesThatAreNoPluginsAreIgnored) {
    install({"TbUpper", "TbNoIcon", "TbEmpty", "TbThrowsText"});
    QFile junk(folder.filePath(Lib("Junk")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    // The literal is split because a hex escape takes every hex digit that follows: written in one
    // piece, the E of ELF would become part of the escape.
    junk.write("\x7f" "ELF but not really");
    junk.close();
    openMainWindow();
    auto box = toolBox();
    EXPECT_EQ(box->modelList()->count(), 0);
    EXPECT_EQ(box->pluginList()->count(), 0);
    // With no model there is no line to select, so the reading that fills the cells never happens
    // and the counter stays at zero.
    EXPECT_EQ(box->scans(), 0);

    // Goes through the host's global folder setting, unlike toolBox(), which passes the path
    // itself. A folder that does not exist must give an empty list, not an error. TearDown resets
    // the setting.
    host::SetPluginFolder(folder.filePath("missing"));
    auto none = std::make_unique<host::ToolBoxWindow>(window.get(), &link, window->state.current,
                                                      host::PluginFolder());
    EXPECT_EQ(none->modelList()->count(), 0);
}

TEST_F(ToolBoxTest, SelectingTheModelShownAgainDoesNotReadTheFolder) {
    install({"TbAlpha", "TbBeta"});
    openMainWindow();
    auto box = toolBox();
    // Selecting the first model while the window was being built is scan one.
    EXPECT_EQ(box->scans(), 1);
    box->modelList()->setSelectedLine(1);  // "Modem"
    EXPECT_EQ(box->scans(), 2);
    EXPECT_EQ(fileNames(box->pluginList()->lines()), QStringList({Lib("TbBeta")}));
    // A plug-in added now shows only after a real change of model.
    install({"TbKv45"});
    // Calls the selection handler directly with "Modem" still selected. The count stays at two and
    // the new library is not noticed.
    box->modelSelected();
    EXPECT_EQ(box->scans(), 2);
    EXPECT_EQ(box->pluginList()->count(), 1);
    // Back to KV450, a real change, so the folder is read a third time.
    box->modelList()->setSelectedLine(0);
    EXPECT_EQ(box->scans(), 3);
    EXPECT_EQ(box->pluginList()->count(), 2);
}

TEST_F(ToolBoxTest, TheCellShowsTheIconAndASingleAmpersand) {
    install({"TbAlpha"});
    openMainWindow();
    auto box = toolBox();
    ui::LineList* cells = box->pluginList();
    ASSERT_EQ(cells->count(), 1);

    ui::LineDrawItem item;
    item.list = cells;
    item.index = 0;
    item.rect = QRect(0, 0, 80, 80);
    item.text = cells->text(0);
    // QImage leaves new pixels uninitialised, so the comparisons below also need drawPluginCell to
    // paint the cell's background.
    QImage drawn(80, 80, QImage::Format_ARGB32_Premultiplied);
    {
        // The inner scope ends the painter before the image is read.
        QPainter p(&drawn);
        p.setFont(cells->font());
        host::drawPluginCell(p, item);
    }
    // Draws the reference caption with the same font, colours and rectangle as the cell should
    // use, and returns just the lower half, where the text stands. The comparison is exact, pixel
    // by pixel.
    const auto expected = [&](const QString& text) {
        QImage img(80, 80, QImage::Format_ARGB32_Premultiplied);
        img.fill(cells->palette().color(QPalette::Active, QPalette::Base));
        QPainter p(&img);
        p.setFont(cells->font());
        p.setPen(cells->palette().color(QPalette::Active, QPalette::Text));
        p.drawText(QRect(2, 40, 76, 40), Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextWordWrap, text);
        return img.copy(0, 40, 80, 40);
    };
    EXPECT_EQ(drawn.copy(0, 40, 80, 40), expected("Device & Record Struct Config"));
    // Shows that the check above can tell the two captions apart; a caption that drew nothing in
    // either case would fail here.
    EXPECT_NE(drawn.copy(0, 40, 80, 40), expected("Device && Record Struct Config"));

    QImage icon(QStringLiteral(TARVEX_SOURCE_DIR "/tests/toolbox/test_plugin/icon.png"));
    ASSERT_FALSE(icon.isNull());
    // The 32-pixel icon is centred in the 80-pixel cell, (80 - 32) / 2 = 24 from the left, and 8
    // from the top: icon point (16, 16) is cell point (40, 24).
    for (QPoint at : {QPoint(16, 16), QPoint(10, 11), QPoint(15, 20)})
        EXPECT_EQ(drawn.pixel(at + QPoint(24, 8)), icon.convertToFormat(drawn.format()).pixel(at));
}

// The script's steps are set up before anything opens, because the calls that open the windows
// block. Control passes from the main window to the ToolBox window, to the plug-in, back to the
// ToolBox window and at last to the main window; each step checks who is visible and whether the
// library is loaded.
TEST_F(ToolBoxTest, StartingAPluginHandsItTheHiddenMainWindowAndGivesItBack) {
    install({"TbAlpha"});
    openMainWindow();
    window->terminalList()->addLine("A:\\\rKV450 V1.0");
    window->terminalList()->addLine("A:\\DATA.TXT\v120");
    const QStringList hostLines = window->terminalList()->lines();
    window->move(40, 30);

    // Set in the first step and compared in later ones, to prove that the same ToolBox window is
    // hidden and shown again rather than replaced. A QPointer turns null if the widget is deleted
    // meanwhile.
    QPointer<QWidget> toolBoxWindow;
    bool late = false;
    testsupport::ModalScript script;
    script.run("ToolBox", [&](QWidget* w) {
        auto* box = qobject_cast<host::ToolBoxWindow*>(w);
        ASSERT_NE(box, nullptr);
        toolBoxWindow = w;
        EXPECT_EQ(box->pos(), QPoint(40, 30));  // in the main window's place
        EXPECT_EQ(box->size(), window->size());
        EXPECT_FALSE(window->isVisible());
        EXPECT_FALSE(window->isEnabled());
        EXPECT_GT(window->state.busy, 0);
        box->pluginList()->setSelectedLine(0);
        box->postCommand(ui::IdOk);  // Enter
    });
    // "Plant" is the location's name from SetUp, which the plug-in's window has as its title.
    script.run("Plant", [&](QWidget* w) {
        EXPECT_EQ(w->objectName(), "TOOLBOX");
        EXPECT_FALSE(toolBoxWindow->isVisible());
        EXPECT_FALSE(window->isVisible());
        auto* d = qobject_cast<ui::Dialog*>(w);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->controlAs<ui::LineList>(1004)->lines(), hostLines);
        EXPECT_TRUE(mapped(folder.path()));  // loaded while it runs
        QAbstractButton* exit = testsupport::findButton(w, "Exit");
        ASSERT_NE(exit, nullptr);
        exit->click();
    });
    script.run("ToolBox", [&](QWidget* w) {
        EXPECT_EQ(w, toolBoxWindow.data());  // shown again after the plug-in returned
        EXPECT_FALSE(mapped(folder.path()));
        // A new position, so that the check after the command can tell that the main window takes
        // over the place where the ToolBox window was closed.
        w->move(123, 77);
        w->close();
    });
    // Back and still in its exec(): Exit ends that.
    script.run("Welcome", [&](QWidget* w) {
        EXPECT_EQ(w, window.get());
        late = true;
        window->command(host::kIdExit);
    });
    // The main window runs modally, as in the program: hiding it must not end its exec().
    bool back = false;
    // The zero timer fires once exec() below is running its event loop, so the command runs nested
    // in it. The lines after the command run only when the ToolBox window has closed.
    QTimer::singleShot(0, window.get(), [&] {
        window->command(host::kIdToolBox);
        back = true;
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(window->isEnabled());
        EXPECT_EQ(window->pos(), QPoint(123, 77));
        EXPECT_EQ(window->state.busy, 0);
    });
    EXPECT_EQ(window->exec(), host::kIdExit);
    EXPECT_TRUE(back);
    EXPECT_TRUE(late);
    // Both are needed: finish() covers the steps set up above, unexpected() the windows that no
    // step asked for.
    EXPECT_TRUE(script.finish());
    EXPECT_EQ(script.unexpected(), 0);
}

TEST_F(ToolBoxTest, APluginThatCannotBeLoadedSaysLoad) {
    install({"TbAlpha"});
    openMainWindow();
    auto box = toolBox();
    box->show();
    box->pluginList()->setSelectedLine(0);
    // Gone bad since the folder was read.
    ASSERT_TRUE(QFile::remove(path("TbAlpha")));
    QFile bad(path("TbAlpha"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("broken");
    bad.close();

    // Enter, then a double-click on the cell: both start it.
    ui::LineList* cells = box->pluginList();
    // The point is in viewport coordinates, which is why the mouse events below go to viewport()
    // and not to the list itself.
    const QPoint at = cells->visualRect(cells->model()->index(0, 0)).center();
    const std::function<void()> starts[] = {
        [&] { QTest::keyClick(cells, Qt::Key_Return); },
        [&] {
            QTest::mouseClick(cells->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(cells->viewport(), Qt::LeftButton, {}, at);
        },
    };
    for (const auto& start : starts) {
        cells->setFocus();
        // A fresh script for each way of starting, set up before start(), since the message box
        // holds that call until its OK is clicked.
        testsupport::ModalScript script;
        script.run("Error", [](QWidget* w) {
            auto* m = qobject_cast<QMessageBox*>(w);
            ASSERT_NE(m, nullptr);
            EXPECT_EQ(m->text(), "Load");
            testsupport::findButton(w, "OK")->click();
        });
        start();
        EXPECT_TRUE(script.finish());
        EXPECT_TRUE(box->isVisible());
    }
}

// An entry point that throws does not take the host down: the ToolBox window comes back and
// says what went wrong, and the main window goes on.
TEST_F(ToolBoxTest, APluginThatThrowsAtStartIsReportedAndTheHostGoesOn) {
    // This variant's ToolBox throws std::runtime_error("out of paper"); the exception has to be
    // caught on the host's side of the call.
    install({"TbThrowsEntry"});
    openMainWindow();
    auto box = toolBox();
    box->show();
    ASSERT_EQ(box->pluginList()->count(), 1);
    box->pluginList()->setSelectedLine(0);
    QString text;
    testsupport::ModalScript script;
    script.run("Error", [&text](QWidget* w) {
        if (auto* m = qobject_cast<QMessageBox*>(w)) text = m->text();
        testsupport::findButton(w, "OK")->click();
    });
    box->command(ui::IdOk);
    EXPECT_TRUE(script.finish());
    // The message names the ToolBox, then after an empty line the library's file name and the
    // exception's own text.
    EXPECT_EQ(text, "ToolBox\n\n" + Lib("TbThrowsEntry") + ": out of paper");
    EXPECT_TRUE(box->isVisible());
    EXPECT_FALSE(mapped(folder.path()));  // unloaded as after any start
}

TEST_F(ToolBoxTest, WithoutSelectionOrEntryNothingHappens) {
    install({"TbNoEntry"});
    openMainWindow();
    auto box = toolBox();
    box->show();
    // The library is listed although it has no entry point, because reading a candidate does not
    // look for one; the lack shows only at the start.
    EXPECT_EQ(box->modelList()->lines(), QStringList({"KV480"}));
    testsupport::ModalScript script;  // any window opening fails the test
    box->command(ui::IdOk);           // no cell selected
    box->pluginList()->setSelectedLine(0);
    box->command(ui::IdOk);           // no ToolBox export
    // Runs the event loop for a moment, so that a window opened with a delay would still be
    // counted.
    QTest::qWait(50);
    EXPECT_EQ(script.unexpected(), 0);
    EXPECT_TRUE(box->isVisible());
    // Escape leaves the window open too.
    QTest::keyClick(box.get(), Qt::Key_Escape);
    EXPECT_TRUE(box->isVisible());
}

TEST_F(ToolBoxTest, TheListsFollowTheWindowSize) {
    install({"TbAlpha"});
    openMainWindow();
    auto box = toolBox();
    // Shown before the resize, because Qt holds back the resize event of a hidden widget until it
    // is shown, and the lists would keep their old geometry.
    box->show();
    box->resize(500, 300);
    EXPECT_EQ(box->modelList()->geometry(), QRect(0, 0, host::kModelListWidth, 300));
    EXPECT_EQ(box->pluginList()->geometry(), QRect(host::kModelListWidth, 0, 500 - host::kModelListWidth, 300));
    // At its narrowest the window still has room for the model list and one column of cells.
    EXPECT_EQ(box->minimumWidth(), host::kModelListWidth + host::kPluginCellSize);
    EXPECT_FALSE(box->windowFlags() & Qt::WindowMaximizeButtonHint);
}

}  // namespace

namespace {

// Reads the libraries straight from the build folder, without a window. Beta keeps all three names
// here, KV45 included, and Alpha's description keeps its doubled ampersand: dropping the one and
// drawing the other as a single sign happen later, in the window.
TEST(ToolBoxCandidate, EachRuleOnItsOwn) {
    struct Case {
        const char* name;
        bool plugin;
        QStringList models;
        QString description;
    } cases[] = {
        {"TbAlpha", true, {"KV450"}, "Device && Record Struct Config"},
        {"TbBeta", true, {"KV450", "KV45", "Modem"}, "Second Tool"},
        {"TbNoEntry", true, {"KV480"}, "No Entry"},  // the entry point is not looked for here
        {"TbUpper", false, {}, ""},
        {"TbNoIcon", false, {}, ""},
        {"TbEmpty", false, {}, ""},
    };
    for (const Case& c : cases) {
        const host::PluginCandidate got =
            host::ReadCandidate(QStringLiteral(TOOLBOX_PLUGIN_DIR "/") + Lib(c.name));
        EXPECT_EQ(got.isPlugin, c.plugin) << c.name;
        // Checked for rejected candidates too: they must come back with no models and no
        // description, not half filled.
        EXPECT_EQ(got.models, c.models) << c.name;
        EXPECT_EQ(got.description, c.description) << c.name;
        if (c.plugin) {
            EXPECT_EQ(got.icon.size(), QSize(32, 32)) << c.name;
        }
    }
}

}  // namespace
