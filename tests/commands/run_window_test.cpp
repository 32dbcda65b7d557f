// "Run..." in the main window against a simulated line.
#include "commands_fixture.h"

#include "run_program_dialog.h"

#include <QPushButton>

using tarvex::sim::Model;

namespace {

// Gives null for a widget that is not one of the program's dialogs; Choose and the handlers test
// for it first.
ui::LineList* Programs(QWidget* w) {
    auto* d = qobject_cast<ui::Dialog*>(w);
    return d ? d->controlAs<ui::LineList>(host::RunProgramDialog::kIdPrograms) : nullptr;
}

// Picks entry name (or leaves the selection) and presses OK.
testsupport::ModalScript::Handler Choose(const QString& name = {}) {
    // The name is captured by copy because the handler runs after Choose has returned, when a
    // temporary passed to it is gone.
    return [name](QWidget* w) {
        ui::LineList* list = Programs(w);
        ASSERT_NE(list, nullptr);
        if (!name.isEmpty()) list->setSelectedLine(list->findExact(name));
        testsupport::findButton(w, Q("OK"))->click();
    };
}

}  // namespace

TEST_F(CommandsWindow, RunOffersTerminalThenTheAddressProgramsAndSendsTheNameWithoutExtension) {
    tarvex::sim::Terminal& a = line.add('A', Model::KV450);
    a.putFile("MAIN.EXE", std::string(64, 'm'));
    a.putFile("TOOL.Exe", std::string(32, 't'));
    a.putFile("DATA.TXT", std::string_view("x"));
    line.add('B', Model::KV480).putFile("BEE.EXE", std::string_view("b"));
    connect("AB");
    // It would pass by its ending, so its absence from the dialog shows that a line without
    // information is left out.
    terminal()->addLine(Q("A:\\TOOL.EXE"));  // a file listed without information
    select(Q("A:\\DATA.TXT"));
    const int mark = history().size();

    testsupport::ModalScript script;
    script.run(Q("Run program of A..."), [](QWidget* w) {
        ui::LineList* list = Programs(w);
        ASSERT_NE(list, nullptr);
        // "Terminal" is always offered first and is no file. DATA.TXT has the wrong ending,
        // TOOL.EXE has no information and BEE.EXE belongs to B, so none of them is listed.
        EXPECT_EQ(list->lines(), (QStringList{Q("Terminal"), Q("MAIN.EXE"), Q("TOOL.Exe")}));
        EXPECT_EQ(list->selectedLine(), 0);
        EXPECT_EQ(w->focusWidget(), testsupport::findButton(w, Q("OK")));
        // Choose returns a handler, which is called at once on the dialog that is already open.
        Choose(Q("MAIN.EXE"))(w);
    });
    window->command(host::kIdRun);
    ASSERT_TRUE(script.finish());

    EXPECT_EQ(requests(), (std::vector<std::string>{"A 'X' [4] MAIN", "A 'k'"}));
    // The History shows the full file name, while the request carries only the part before the
    // dot.
    EXPECT_EQ(historySince(mark), (QStringList{Q("SRun A:\\MAIN.EXE"), Q("R<ACK>")}));
    EXPECT_EQ(host::CommandsOf(*window).run.program, Q("MAIN.EXE"));
}

TEST_F(CommandsWindow, RunTerminalSendsTheWholeNameAndARefusalIsRecordedAsItCame) {
    line.add('B', Model::HN700).putFile("GONE.EXE", std::string_view("g"));
    connect("B");
    select(Q("B:\\\r"));
    int mark = history().size();
    {
        testsupport::ModalScript script;
        script.run(Q("Run program of B..."), Choose());  // "Terminal" is selected at first
        window->command(host::kIdRun);
        ASSERT_TRUE(script.finish());
    }
    // "Terminal" has no dot, so all 8 characters are sent.
    EXPECT_EQ(requests(), (std::vector<std::string>{"B 'X' [8] Terminal", "B 'k'"}));
    EXPECT_EQ(historySince(mark), (QStringList{Q("SRun B:\\Terminal"), Q("R<ACK>")}));

    // The list still shows the program, the terminal no longer has it: its "no" is the status.
    line.edit('B', [](tarvex::sim::Terminal& t) { t.removeFile("GONE.EXE"); });
    // Taken again so that the lines of the first run are left out; the request log needs no such
    // mark, since requests() empties it.
    mark = history().size();
    {
        testsupport::ModalScript script;
        script.run(Q("Run program of B..."), Choose(Q("GONE.EXE")));
        window->command(host::kIdRun);
        ASSERT_TRUE(script.finish());
    }
    // A refusal is not acknowledged, so the request stands alone.
    EXPECT_EQ(requests(), (std::vector<std::string>{"B 'X' [4] GONE"}));
    EXPECT_EQ(historySince(mark), (QStringList{Q("SRun B:\\GONE.EXE"), Q("R<NO>")}));
}

TEST_F(CommandsWindow, RunCancelledSendsNothing) {
    line.add('A', Model::KV450).putFile("MAIN.EXE", std::string_view("m"));
    connect("A");
    // A program is selected, so only the Cancel keeps it from being run.
    select(Q("A:\\MAIN.EXE"));
    const int mark = history().size();
    testsupport::ModalScript script;
    script.press(Q("Run program of A..."), Q("Cancel"));
    window->command(host::kIdRun);
    ASSERT_TRUE(script.finish());
    EXPECT_TRUE(requests().empty());
    // The line announcing a run is written only after OK, so the History does not grow at all.
    EXPECT_EQ(history().size(), mark);
}

TEST_F(CommandsWindow, RunOnKV410IsNotSupportedAndOpensNothing) {
    line.add('A', Model::KV410);
    connect("A");
    select(Q("A:\\\r"));
    testsupport::ModalScript none;
    window->command(host::kIdRun);
    // The model is checked before the dialog is made: the user gets a line in the History instead
    // of a dialog.
    EXPECT_EQ(none.unexpected(), 0);
    EXPECT_EQ(history().last(), Q("INot supported"));
    EXPECT_TRUE(requests().empty());
}

TEST_F(CommandsWindow, CommandsWithoutSelectionSelectTheFirstLineAndDoNothingElse) {
    line.add('A', Model::KV450);
    connect("A");
    const int mark = history().size();
    testsupport::ModalScript none;
    // The casts give the list one element type; constants of different enumerations could not be
    // deduced together.
    for (int id : {int(host::kIdRun), int(host::kIdReset), int(host::kCmdSetDateTime)}) {
        terminal()->setSelectedLine(-1);
        window->command(id);
        EXPECT_EQ(terminal()->selectedLine(), 0) << id;
    }
    EXPECT_EQ(none.unexpected(), 0);
    EXPECT_EQ(history().size(), mark);
    EXPECT_TRUE(requests().empty());
    // Returning early must not leave the window marked as busy.
    EXPECT_EQ(window->state.busy, 0);
}
