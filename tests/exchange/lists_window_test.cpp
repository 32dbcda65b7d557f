// The Exchange panel's lists against a simulated line: refresh, delete, selection, wide view.
#include "exchange_fixture.h"
#include "paint_counter.h"

#include "core/terminal_model.h"
#include "ui/exchange_panel.h"
#include "ui/line_call.h"

#include <QAccessible>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QTest>
#include <QTimer>

using tarvex::sim::Model;

TEST_F(ExchangeWindow, RefreshListsAddressZeroFirstAndAnEmptyTerminalAlone) {
    line.add('B', Model::KV450, "KV450 V2.10").putFile("DATA.TXT", std::string_view("12345"));
    line.terminal('B')->putFile("alpha.dat", std::string_view("ab"), true);
    line.add('0', Model::KV480, "KV480 V1.00");  // nothing on its drive
    // The addresses are given out of order, so the expected list shows that sorting, not the order
    // of asking, puts 0 first.
    connect("B0C");                               // C: nobody answers there
    testsupport::ModalScript script;
    script.run(Q("Refresh..."), [&](QWidget* w) {
        // It sits on the list it refreshes and shows the address in hand.
        const QRect list = ui::ExchangePanel::of(window.get())->terminalRect();
        EXPECT_EQ(w->pos(), window->mapToGlobal(list.topLeft()));
        EXPECT_TRUE(w->findChildren<QPushButton*>().isEmpty());
    });
    refreshTerminals();
    EXPECT_TRUE(script.finish());
    // A header is the address, "\r" and the version text; a file line is the name, "\v" and the
    // size, with "U" before the size while the file is in use. The silent C keeps a header with an
    // empty version, and "alpha.dat" before "DATA.TXT" shows that case does not decide the order.
    EXPECT_EQ(terminalLines(), (QStringList{Q("0:\\\rKV480 V1.00"), Q("B:\\\rKV450 V2.10"),
                                            Q("B:\\alpha.dat\vU2"), Q("B:\\DATA.TXT\v5"),
                                            Q("C:\\\r")}));
    EXPECT_EQ(terminal()->selectedLine(), 0);
    // What assistive tools are told of each line is what the list shows: the silent terminal's
    // "?", a file in use with its "<USE>" and size.
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(terminal());
    ASSERT_NE(list, nullptr);
    QStringList names;
    for (int i = 0; i < list->childCount(); ++i) {
        QAccessibleInterface* cell = list->child(i);
        // Children of other roles are passed over, so the names compare one to one with the list's
        // lines.
        if (cell && cell->role() == QAccessible::ListItem) names << cell->text(QAccessible::Name);
    }
    // The control characters must not reach the spoken text: "B:\alpha.dat\vU2" becomes
    // "B:\alpha.dat <USE> 2", and an empty version becomes "?".
    EXPECT_EQ(names, (QStringList{Q("0:\\KV480 V1.00"), Q("B:\\KV450 V2.10"), Q("B:\\alpha.dat <USE> 2"),
                                  Q("B:\\DATA.TXT 5"), Q("C:\\?")}));
    // Compares addresses: the lookup has to return the shared traits object itself, not an equal
    // copy.
    EXPECT_EQ(host::ModelOfAddress(terminal(), 'B'), &core::TraitsOf(core::Model::KV450));
    EXPECT_EQ(host::ModelOfAddress(terminal(), 'C'), nullptr);  // no version text
    EXPECT_EQ(host::ModelOfAddress(terminal(), 'D'), nullptr);  // not listed
}

TEST_F(ExchangeWindow, LocalRefreshListsFilesOnlyInOrder) {
    writeLocal("b.txt", "x");
    writeLocal("A.DAT", "12345");
    // A subfolder beside the two files, so a listing that took in folders would count 3.
    fs::create_directory(dir / "folder");
    connect("A");
    refreshLocal();
    ASSERT_EQ(local()->count(), 2);
    EXPECT_EQ(localNames(), (QStringList{Q("A.DAT"), Q("b.txt")}));
    // The size follows "\v" as in the terminal list; "12345" gives 5. The name ends at the first
    // tab, where localNames() cuts it.
    EXPECT_TRUE(local()->text(0).endsWith(Q("\v5")));
    EXPECT_EQ(local()->selectedLine(), 0);

    // A directory that went away lists nothing, without a message.
    fs::remove_all(dir);
    testsupport::ModalScript script;
    script.run(Q("Refresh..."), [](QWidget*) {});
    refreshLocal();
    EXPECT_TRUE(script.finish());
    EXPECT_EQ(local()->count(), 0);
    // The folder is put back so that dir exists again when the test ends.
    fs::create_directories(dir);
}

TEST_F(ExchangeWindow, TerminalDeleteIgnoresHeadersAndSelectsFirstWithoutSelection) {
    line.add('A', Model::KV450).putFile("ONE.DAT", std::string_view("1"));
    connect("A");
    refreshTerminals();
    const QStringList before = terminalLines();
    // Taken before both commands, so that an entry written by either would show as a higher count.
    const int historyBefore = window->history()->count();
    testsupport::ModalScript none;  // no question may come up
    terminal()->setSelectedLine(-1);
    window->command(host::kIdDeleteTerminal);
    EXPECT_EQ(terminal()->selectedLine(), 0);
    window->command(host::kIdDeleteTerminal);  // the header is now selected: nothing happens
    EXPECT_EQ(terminalLines(), before);
    EXPECT_EQ(window->history()->count(), historyBefore);
    EXPECT_EQ(none.unexpected(), 0);
}

TEST_F(ExchangeWindow, TerminalDeleteAsksErasesAndRecords) {
    line.add('A', Model::KV450).putFile("ONE.DAT", std::string_view("1"));
    line.terminal('A')->putFile("TWO.DAT", std::string_view("22"));
    connect("A");
    refreshTerminals();
    // The closing "\v" makes the prefix cover the whole name, so a longer name that begins the
    // same cannot match.
    select(terminal(), Q("A:\\ONE.DAT\v"));
    {
        // Cancel must leave the file and also the selection: the second round below sends the
        // command again without selecting anything.
        testsupport::ModalScript script;
        script.press(Q("Deleting..."), Q("Cancel"));
        window->command(host::kIdDeleteTerminal);
        EXPECT_TRUE(script.finish());
    }
    EXPECT_TRUE(terminalFile('A', "ONE.DAT"));
    {
        testsupport::ModalScript script;
        // A handler in place of a plain press, so that the question's label can be checked before
        // OK closes it.
        script.run(Q("Deleting..."), [](QWidget* w) {
            EXPECT_NE(w->findChild<QLabel*>(), nullptr);
            testsupport::findButton(w, Q("OK"))->click();
        });
        window->command(host::kIdDeleteTerminal);
        EXPECT_TRUE(script.finish());
    }
    // Asks the simulated terminal, not the list: a line that was merely dropped from view would
    // fail here.
    EXPECT_FALSE(terminalFile('A', "ONE.DAT"));
    EXPECT_EQ(terminalLines(), (QStringList{Q("A:\\\rKV450 V2.10"), Q("A:\\TWO.DAT\v2")}));
    // The lines were header 0, ONE.DAT 1 and TWO.DAT 2. With 1 removed, TWO.DAT moves up to 1, and
    // the selection stays at that index.
    EXPECT_EQ(terminal()->selectedLine(), 1);
    // "S" marks what was sent and "R" the reply. The cancelled round left no pair between them,
    // but just the last two entries are compared.
    EXPECT_EQ(history().mid(history().size() - 2), (QStringList{Q("SDelete A:\\ONE.DAT"), Q("R<ACK>")}));
}

TEST_F(ExchangeWindow, LocalDeleteKeepsASelectionAtTheEnd) {
    writeLocal("a.txt", "1");
    writeLocal("b.txt", "2");
    connect("A");
    refreshLocal();
    select(local(), Q("b.txt\t"));
    {
        testsupport::ModalScript script;
        script.press(Q("Deleting..."), Q("OK"));
        window->command(host::kIdDeleteLocal);
        EXPECT_TRUE(script.finish());
    }
    EXPECT_FALSE(fs::exists(dir / "b.txt"));
    EXPECT_EQ(localNames(), QStringList{Q("a.txt")});
    EXPECT_EQ(local()->selectedLine(), 0);  // the new last line
    // A local delete involves no terminal but records the same pair of entries, without an address
    // before the name.
    EXPECT_EQ(history().mid(history().size() - 2), (QStringList{Q("SDelete b.txt"), Q("R<ACK>")}));
    {
        testsupport::ModalScript script;
        script.press(Q("Deleting..."), Q("OK"));
        window->command(host::kIdDeleteLocal);
        EXPECT_TRUE(script.finish());
    }
    EXPECT_EQ(local()->count(), 0);
    EXPECT_EQ(local()->selectedLine(), -1);
}

TEST_F(ExchangeWindow, FailedLocalDeleteRecordsErrorAndKeepsTheLine) {
    writeLocal("gone.txt", "1");
    connect("A");
    refreshLocal();
    // The list is not refreshed afterwards, so it still offers the name and the delete fails on
    // the missing file.
    fs::remove(dir / "gone.txt");  // someone else took it meanwhile
    testsupport::ModalScript script;
    script.press(Q("Deleting..."), Q("OK"));
    window->command(host::kIdDeleteLocal);
    EXPECT_TRUE(script.finish());
    // The line goes away with a successful delete, not with the attempt.
    EXPECT_EQ(localNames(), QStringList{Q("gone.txt")});
    EXPECT_EQ(history().last(), Q("R<ERROR>"));
}

TEST_F(ExchangeWindow, DeleteKeyInAListRoutesToItsDelete) {
    writeLocal("k.txt", "1");
    connect("A");
    refreshLocal();
    QApplication::setActiveWindow(window.get());
    local()->setFocus();
    // Qt reports focus just for a widget in the active window, and activation may arrive later, so
    // the test waits before it sends the command.
    ASSERT_TRUE(testsupport::waitFor([&] { return local()->hasFocus(); }, 2000));
    testsupport::ModalScript script;
    script.press(Q("Deleting..."), Q("Cancel"));
    // The command names no list; the focus decides which delete runs. Cancel is enough, since the
    // question appearing is the proof.
    window->command(host::kCmdDeleteKey);
    EXPECT_TRUE(script.finish());
    EXPECT_TRUE(fs::exists(dir / "k.txt"));
}

namespace {

// The darkest pixel count in the columns from x0 to x1 of a rendered list.
int InkBetween(const QImage& image, int x0, int x1) {
    // Counts pixels with a grey value under 100. Column x0 is included and x1 is not, both are
    // clamped to the image, and an empty range gives 0.
    int ink = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = std::max(0, x0); x < std::min(image.width(), x1); ++x)
            if (qGray(image.pixel(x, y)) < 100) ++ink;
    return ink;
}

QImage Render(QWidget* w) {
    // The image has the widget's own size, so its columns match widget coordinates and the panel's
    // column width can be used on it directly.
    QImage image(w->size(), QImage::Format_RGB32);
    w->render(&image);
    return image;
}

}  // namespace

TEST_F(ExchangeWindow, WideViewShowsUseAndSizesOnlyWhileWidened) {
    line.add('A', Model::KV450).putFile("BUSY.DAT", std::string_view("123456789"), true);
    line.terminal('A')->putFile("FREE.DAT", std::string_view("12"));
    writeLocal("local.txt", "abcdef");
    connect("A");
    refreshLocal();
    refreshTerminals();
    // With no line selected in either list, no selection marking enters the pixel counts or the
    // image comparison below.
    terminal()->setSelectedLine(-1);
    local()->setSelectedLine(-1);
    ui::ExchangePanel* panel = ui::ExchangePanel::of(window.get());
    // The boundary for the checks below: names are drawn left of w, and the extra columns begin
    // there.
    const int w = panel->columnWidth();

    // Both normal views are drawn before any toggle, as the reference for the checks after it.
    const QImage normal = Render(terminal());
    const QImage normalLocal = Render(local());
    window->command(host::kIdToggleTerminal);
    EXPECT_TRUE(window->state.listWidened);
    EXPECT_EQ(window->toggle(host::kIdToggleTerminal)->text(), Q("S"));
    EXPECT_EQ(terminal()->geometry(), panel->panelRect());
    // The widened list covers these controls. isHidden() asks whether each was hidden itself,
    // whatever the state of its parent.
    for (int id : {host::kIdUpload, host::kIdDownload, host::kIdRefreshLocal, host::kIdDeleteLocal,
                   host::kIdToggleLocal, host::kIdLocalList})
        EXPECT_TRUE(window->control(id)->isHidden()) << id;
    const QImage wide = Render(terminal());
    Render(window.get()).save(QString::fromStdString((dir / "wide.png").string()));

    // Normal: nothing right of the name column. Wide: "<USE>" in the next half column and the
    // sizes at the right edge.
    EXPECT_EQ(InkBetween(normal, w + 2, normal.width() - 2), 0);
    // "<USE>" comes from BUSY.DAT, the one file marked in use; without such a file this half
    // column could stay empty.
    EXPECT_GT(InkBetween(wide, w, w + w / 2), 0);
    EXPECT_GT(InkBetween(wide, wide.width() - 40, wide.width() - 4), 0);

    window->command(host::kIdToggleTerminal);
    EXPECT_FALSE(window->state.listWidened);
    EXPECT_EQ(terminal()->geometry(), panel->terminalRect());
    EXPECT_FALSE(window->control(host::kIdLocalList)->isHidden());
    // Compares whole images, so anything the wide view left behind in the list would show.
    EXPECT_EQ(Render(terminal()), normal);

    window->command(host::kIdToggleLocal);
    const QImage wideLocal = Render(local());
    EXPECT_EQ(InkBetween(normalLocal, w + 2, normalLocal.width() - 2), 0);
    EXPECT_GT(InkBetween(wideLocal, w, w + w / 2), 0);  // the date
    EXPECT_GT(InkBetween(wideLocal, wideLocal.width() - 30, wideLocal.width() - 4), 0);
    window->command(host::kIdToggleLocal);
    EXPECT_EQ(local()->geometry(), panel->localRect());

    // Pictures for a person to look at, written when the variable names a folder. The results of
    // the saves are not checked.
    if (const char* out = std::getenv("TARVEX_SHOT_DIR")) {
        const QString base = QString::fromLocal8Bit(out);
        normal.save(base + Q("/terminal-normal.png"));
        wide.save(base + Q("/terminal-wide.png"));
        wideLocal.save(base + Q("/local-wide.png"));
    }
}

TEST_F(ExchangeWindow, AutoBaudIsOfferedOnlyOnTheRefreshRightAfterConnect) {
    line.add('A', Model::KV450);
    connect("AC");  // nobody answers at C
    // Conditions for the offer: a direct location with autoRate on, while C gives no answer.
    window->state.current->type = core::kTypeDirect;
    window->state.current->autoRate = 1;
    {
        testsupport::ModalScript script;
        // The path after a connect opens "Refresh..." twice and then has the question to answer;
        // the refresh started by the user below opens it once.
        script.run(Q("Refresh..."), [](QWidget*) {});
        script.run(Q("Refresh..."), [](QWidget*) {});
        script.press(Q("Auto Baud Rate Setting"), Q("Skip"));
        host::RefreshAfterConnect(*window);
        EXPECT_TRUE(script.finish());
    }
    // The flag has been used up. The location and the silent C are unchanged below, so this is
    // what keeps the question away the second time.
    EXPECT_FALSE(window->state.justConnected);
    EXPECT_EQ(terminalLines(), (QStringList{Q("A:\\\rKV450 V2.10"), Q("C:\\\r")}));
    {
        testsupport::ModalScript script;  // a refresh the user starts offers nothing
        script.run(Q("Refresh..."), [](QWidget*) {});
        refreshTerminals();
        EXPECT_TRUE(script.finish());
        EXPECT_EQ(script.unexpected(), 0);
    }
    EXPECT_EQ(terminalLines().last(), Q("C:\\\r"));
}

TEST_F(ExchangeWindow, ChooseDirectoryShowsTheNewFolderAndListsIt) {
    fs::create_directories(dir / "other");
    std::ofstream(dir / "other" / "NEW.DAT") << "n";
    connect("A");
    // Joining an empty name leaves a separator at the end, the form expected in the field and in
    // the location.
    const std::string target = (dir / "other" / "").string();
    testsupport::ModalScript script;
    script.run(Q("Choose Directory..."), [&](QWidget* w) {
        auto* edit = w->findChild<QLineEdit*>();
        ASSERT_NE(edit, nullptr);
        edit->setText(QString::fromStdString(target));
        // Sends the dialog its OK command directly, without looking for the button.
        static_cast<ui::Dialog*>(w)->command(ui::IdOk);
    });
    script.run(Q("Refresh..."), [](QWidget*) {});
    window->command(host::kIdChooseDirectory);
    // The listing may finish after the command has returned, so the test waits for the one file in
    // the new folder.
    ASSERT_TRUE(testsupport::waitFor([&] { return local()->count() == 1; }, 5000));
    EXPECT_EQ(window->directoryEdit()->text(), QString::fromStdString(target));
    // The choice has to reach the location's record as well as the edit field, or the two would
    // disagree.
    EXPECT_EQ(std::string(core::FieldText(window->state.current->directory)), target);
    EXPECT_EQ(localNames(), QStringList{Q("NEW.DAT")});
    EXPECT_TRUE(script.finish());
}

TEST_F(ExchangeWindow, ConnectResetLeavesTheWideViewOff) {
    line.add('A', Model::KV450).putFile("BUSY.DAT", std::string_view("1"), true);
    connect("A");
    // Widens the local list, so the reset is tested on the toggle that the other list does not
    // use.
    window->command(host::kIdToggleLocal);
    ASSERT_TRUE(ui::ExchangePanel::of(window.get())->isWidened());
    // Four things have to go back together: the panel, the flag in the state, the toggle's text
    // and the hidden controls.
    host::ResetWindow(*window);
    EXPECT_FALSE(ui::ExchangePanel::of(window.get())->isWidened());
    EXPECT_FALSE(window->state.listWidened);
    EXPECT_EQ(window->toggle(host::kIdToggleLocal)->text(), Q("M"));
    EXPECT_FALSE(window->control(host::kIdUpload)->isHidden());
}

TEST(ModelOfAddress, ModelWordOfTheHeaderWithoutRegardToCase) {
    ui::LineList list;
    list.setSorted(true);
    // The word after "\r" has to match as a whole: "kV410" is found despite its case, "KV4100" is
    // not taken for KV410, and text after the word, as in "KV480 x", is ignored.
    for (const char* l : {"A:\\\rkV410 V1.20", "B:\\\rKV450", "C:\\\rKV480 x", "D:\\\rX", "E:\\\r",
                          "F:\\\rKV4100 V1", "G:\\\rHN700 V3.02", "H:\\FILE\v1"})
        list.addLine(Q(l));
    // nullptr: not listed (H has a file line only, Z nothing) or of no known model.
    struct Case { char letter; const char* word; } cases[] = {
        {'A', "KV410"}, {'B', "KV450"}, {'C', "KV480"}, {'D', nullptr}, {'E', nullptr},
        {'F', nullptr}, {'G', "HN700"}, {'H', nullptr}, {'Z', nullptr},
    };
    for (const auto& c : cases) {
        const core::ModelTraits* model = host::ModelOfAddress(&list, c.letter);
        if (c.word) {
            // Stops the test on a null model, since the next line reads through the pointer.
            ASSERT_NE(model, nullptr) << c.letter;
            EXPECT_STREQ(model->word, c.word) << c.letter;
        } else {
            EXPECT_EQ(model, nullptr) << c.letter;
        }
    }
}

// A silent terminal's time-out no longer freezes the windows: while the refresh waits for its
// answer, the refresh window and the main window paint.
TEST_F(ExchangeWindow, TheWindowsPaintDuringASilentTerminalsTimeOut) {
    line.add('A', Model::KV450);
    line.add('B', Model::KV450);
    // A is asked while it stays silent, so its time-out gives the timer below a long call to fire
    // in.
    line.edit('A', [](tarvex::sim::Terminal& t) { t.silent = true; });
    connect("AB");
    bool inCall = false;
    int refreshPaintsInCall = 0, mainPaintsInCall = 0;
    QPointer<QWidget> refresh;
    QTimer during;
    during.setInterval(20);
    QObject::connect(&during, &QTimer::timeout, [&] {
        // The timer keeps firing until the refresh window is known and a call is running.
        if (!refresh || !ui::LineCallInProgress()) return;
        // Stopped first, because waitFor() below lets events run and the timer could otherwise
        // enter this handler again.
        during.stop();
        inCall = true;
        // The counters exist before the updates are requested, so they see the paints those
        // requests cause.
        testsupport::PaintCounter refreshPaints(refresh), mainPaints(window.get());
        refresh->update();
        window->update();
        testsupport::waitFor([&] { return refreshPaints.count() > 0 && mainPaints.count() > 0; }, 900);
        // The counts are kept just when the call is still running after the wait; paints that came
        // after its end would prove nothing.
        if (ui::LineCallInProgress()) {
            refreshPaintsInCall = refreshPaints.count();
            mainPaintsInCall = mainPaints.count();
        }
    });
    testsupport::ModalScript script;
    script.run(Q("Refresh..."), [&](QWidget* w) {
        refresh = w;
        during.start();
    });
    refreshTerminals();
    ASSERT_TRUE(script.finish(20000));
    EXPECT_TRUE(inCall);
    EXPECT_GT(refreshPaintsInCall, 0);
    EXPECT_GT(mainPaintsInCall, 0);
    // The time-out at A leaves a header without a version and does not stop the refresh from
    // reading B.
    EXPECT_EQ(terminalLines(), (QStringList{Q("A:\\\r"), Q("B:\\\rKV450 V2.10")}));
}
