// The Tool Box window: the host's lists in and out, the panel's refreshes, widening, the Delete
// key, the terminal delete's routing by name and the list operations.
#include "hn700_fixture.h"

#include "ui/exchange_panel.h"

#include <QAbstractButton>

namespace {

const QString kVt = QStringLiteral("\v");

TEST_F(Hn700Test, TakesTheHostListsAndGivesBackWhatItRefreshed) {
    // The three host lines are out of date on purpose: none of them matches the files put down
    // below, so a refresh can be told from a plain copy of the lists.
    hostTerminals->addLine(QStringLiteral("A:\\\rOLD"));
    hostTerminals->addLine(QStringLiteral("A:\\GONE.DAT\v12"));
    hostLocals->addLine(QStringLiteral("STALE.TXT\t01/01/2020\t5"));
    putTerminalFile("DATA.TXT", {1, 2, 3});
    writeLocal("NEW.TXT", {'x'});
    open();
    // Opening takes the lists as they are, stale lines included. Nothing is refreshed by itself.
    EXPECT_EQ(window->terminalList()->lines(), hostTerminals->lines());
    EXPECT_EQ(window->localList()->lines(), hostLocals->lines());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Depot"));
    EXPECT_EQ(window->commandList()->lines(),
              (QStringList{"Define F1", "Define F2", "Define F3", "Define F4"}));
    EXPECT_EQ(window->directoryEdit()->text().toStdString(), localDir());

    window->command(hn700::kIdTerminalRefresh);
    window->command(hn700::kIdLocalRefresh);
    const QStringList terminals = window->terminalList()->lines();
    ASSERT_EQ(terminals.size(), 2);
    // A terminal's block starts with its header, "A:\" and a carriage return before the text. The
    // files follow, each with a vertical tab before the size.
    EXPECT_TRUE(terminals[0].startsWith(QStringLiteral("A:\\\rHN700")));
    EXPECT_EQ(terminals[1], QStringLiteral("A:\\DATA.TXT\v3"));
    ASSERT_EQ(window->localList()->count(), 1);
    EXPECT_TRUE(window->localList()->text(0).startsWith(QStringLiteral("NEW.TXT\t")));
    const QStringList locals = window->localList()->lines();

    // Emptied so that the directory found there at the end can only have come from closing the
    // window.
    hostEdit->clear();
    window->command(hn700::kIdExit);
    window.reset();  // closing writes back
    // The host gets the refreshed lines; the old header, GONE.DAT and STALE.TXT are gone from its
    // lists.
    EXPECT_EQ(hostTerminals->lines(), terminals);
    EXPECT_EQ(hostLocals->lines(), locals);
    EXPECT_EQ(hostEdit->text().toStdString(), localDir());
}

TEST_F(Hn700Test, WideningShowsTheInformationAndRestoringHidesIt) {
    open();
    auto* panel = ui::ExchangePanel::of(window.get());
    // The cast gives null if the control is missing or is no button, and the check below stops the
    // test before it is used.
    auto* toggle = qobject_cast<QAbstractButton*>(window->control(hn700::kIdTerminalToggle));
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->size(), QSize(24, 16));
    EXPECT_FALSE(panel->isWidened());
    window->command(hn700::kIdTerminalToggle);
    EXPECT_TRUE(panel->isWidened());
    EXPECT_EQ(toggle->text(), QStringLiteral("S"));
    // The widened list takes the whole panel, so the other list and the arrows have to be hidden.
    EXPECT_EQ(window->terminalList()->geometry(), panel->panelRect());
    EXPECT_TRUE(window->localList()->isHidden());
    EXPECT_TRUE(window->control(hn700::kIdUpload)->isHidden());
    // The same command undoes the widening, and the button's letter goes back from S to M.
    window->command(hn700::kIdTerminalToggle);
    EXPECT_FALSE(panel->isWidened());
    EXPECT_EQ(toggle->text(), QStringLiteral("M"));
    EXPECT_FALSE(window->localList()->isHidden());
    // A new call starts in the normal layout.
    window->command(hn700::kIdLocalToggle);
    // Closed while the local side is widened, so a layout that was kept would show in the next
    // window.
    window.reset();
    open();
    EXPECT_FALSE(ui::ExchangePanel::of(window.get())->isWidened());
}

TEST_F(Hn700Test, DeleteKeyEmptiesOnlyTheHistory) {
    hostTerminals->addLine(QStringLiteral("A:\\X.DAT\v1"));
    putTerminalFile("X.DAT", {1});
    open();
    // One call makes two lines, the text sent and the answer, which gives the count of 2 below.
    window->Log(QStringLiteral("Delete A:\\Y"), std::nullopt, TARVEX_ACK);
    // Focus and selection are both on the terminal list: the best conditions for the key to delete
    // the wrong thing.
    window->terminalList()->setFocus();
    window->terminalList()->setSelectedLine(0);
    QTest::keyClick(window->terminalList(), Qt::Key_Delete);
    // Lets anything the key has posted run before the lists are looked at.
    QCoreApplication::processEvents();
    EXPECT_EQ(window->terminalList()->count(), 1);
    EXPECT_EQ(historyLines().size(), 2);
    // The file on the terminal is checked too, as a line could stay while its file is erased.
    EXPECT_TRUE(terminalHas("X.DAT"));
    // The same key with the focus in the history empties it, so the key does work and depends on
    // the focus.
    window->history()->setFocus();
    QTest::keyClick(window->history(), Qt::Key_Delete);
    QCoreApplication::processEvents();
    EXPECT_TRUE(historyLines().isEmpty());
}

TEST_F(Hn700Test, TerminalDeleteGoesByTheName) {
    hostTerminals->addLine(QStringLiteral("A:\\\rHN700 V1.20"));
    hostTerminals->addLine(QStringLiteral("A:\\main.exe\v1200"));
    hostTerminals->addLine(QStringLiteral("A:\\MAIN.___\v1200"));
    hostTerminals->addLine(QStringLiteral("A:\\LOG.DAT\v2"));
    putTerminalFile("MAIN.EXE", std::vector<std::uint8_t>(100, 7));
    putTerminalFile("MAIN.___", {'1', ',', ' ', '2'});
    putTerminalFile("LOG.DAT", {1, 2});
    open();
    testsupport::ModalScript script;

    // A header has no vertical tab: nothing is asked or sent.
    ASSERT_TRUE(select(window->terminalList(), QStringLiteral("A:\\\r")));
    // No window is set in the script at this point, so a question would be an unexpected one.
    window->command(hn700::kIdTerminalDelete);
    EXPECT_TRUE(historyLines().isEmpty());

    // main.exe in lower case is the application: MAIN.EXE, then MAIN.___.
    script.run("Deleting...", answer(QStringLiteral("A:\\MAIN.EXE"), "OK"));
    // The question and the commands use the upper case name, although the line has main.exe.
    ASSERT_TRUE(select(window->terminalList(), QStringLiteral("A:\\main.exe")));
    window->command(hn700::kIdTerminalDelete);
    EXPECT_TRUE(script.finish());
    EXPECT_FALSE(terminalHas("MAIN.EXE"));
    EXPECT_FALSE(terminalHas("MAIN.___"));
    // One question covers both files; the information file follows the program without being asked
    // about.
    EXPECT_EQ(historyLines(), (QStringList{sent("Delete A:\\MAIN.EXE"), recv("<ACK>"),
                                           sent("Delete A:\\MAIN.___"), recv("<ACK>")}));
    EXPECT_EQ(window->terminalList()->findPrefix(QStringLiteral("A:\\MAIN")), -1);

    // Any other name: the plain delete; Cancel sends nothing.
    script.press("Deleting...", "Cancel");
    // Cancel comes first: the file stays and its line stays selected, so the next delete needs no
    // new selection.
    ASSERT_TRUE(select(window->terminalList(), QStringLiteral("A:\\LOG.DAT")));
    window->command(hn700::kIdTerminalDelete);
    EXPECT_TRUE(script.finish());
    EXPECT_TRUE(terminalHas("LOG.DAT"));
    script.run("Deleting...", answer(QStringLiteral("A:\\LOG.DAT"), "OK"));
    window->command(hn700::kIdTerminalDelete);
    EXPECT_TRUE(script.finish());
    EXPECT_FALSE(terminalHas("LOG.DAT"));
    // The first four lines are those of the application's delete. The cancelled attempt added
    // none.
    EXPECT_EQ(historyLines().mid(4), (QStringList{sent("Delete A:\\LOG.DAT"), recv("<ACK>")}));
    // Only the header is left: deleting files does not touch it.
    EXPECT_EQ(window->terminalList()->lines(), (QStringList{"A:\\\rHN700 V1.20"}));
}

TEST_F(Hn700Test, ListOperationsReplaceByKey) {
    hostLocals->addLine(QStringLiteral("A.TXT\t01/02/2024\t5"));
    hostLocals->addLine(QStringLiteral("B.TXT\t01/02/2024\t6"));
    hostTerminals->addLine(QStringLiteral("A:\\\rHN700"));
    hostTerminals->addLine(QStringLiteral("A:\\X\v1"));
    open();
    // The key is the text before the tab, A.TXT. The date and size differ, and the old line is
    // replaced where it stands.
    window->PutListLine(window->localList(), QStringLiteral("A.TXT\t03/04/2025\t9"));
    EXPECT_EQ(window->localList()->lines(),
              (QStringList{"A.TXT\t03/04/2025\t9", "B.TXT\t01/02/2024\t6"}));
    // The line put in becomes the selected one.
    EXPECT_EQ(window->localList()->selectedLine(), 0);
    // Without a tab of either kind the whole text is the key.
    window->PutListLine(window->terminalList(), QStringLiteral("A:\\X"));
    // The old line had the key A:\X before its vertical tab, so the new text replaces it although
    // it has no size.
    EXPECT_EQ(window->terminalList()->lines(), (QStringList{"A:\\\rHN700", "A:\\X"}));
    window->PutListLine(window->terminalList(), QStringLiteral("A:\\X"));
    // Putting the same text again finds its own line and does not add a second.
    EXPECT_EQ(window->terminalList()->count(), 2);
    // The name is matched without regard to case: b.txt removes B.TXT.
    window->RemoveLocalLine(QStringLiteral("b.txt"));
    EXPECT_EQ(window->localList()->lines(), (QStringList{"A.TXT\t03/04/2025\t9"}));
    // After the removal a line is still selected, so a following command has something to work on.
    EXPECT_EQ(window->localList()->selectedLine(), 0);
}

}  // namespace
