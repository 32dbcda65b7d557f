/*
 * Offers the programs of one terminal and hands the chosen name back in the caller's request. The
 * constructor fills the list from ProgramEntries, which picks the lines belonging to the request's
 * letter, and OK copies the selected text to request_.program. Cancel leaves the request as it
 * was.
 */
#include "run_program_dialog.h"

#include "ops/terminal_commands.h"
#include "string_table.h"
#include "ui/exchange_lines.h"
#include "ui/line_list.h"
#include "ui/list_routines.h"
#include "ui/window_routines.h"

#include <QPushButton>

namespace host {

RunProgramDialog::RunProgramDialog(QWidget* parent, RunRequest& request, const QStringList& terminalLines)
    : ui::Dialog(parent), request_(request) {
    const QString caption = QStringLiteral("Run program");
    setWindowTitle(caption + HostText(kStrOf) + QLatin1Char(request.letter) + QStringLiteral("..."));
    setFixedSizeDlu(150, 106);
    addGroup(QStringLiteral("Program"), 6, 4, 138, 78);
    ui::LineList* list = addList(kIdPrograms, 12, 16, 126, 60);
    list->setAccessibleName(QStringLiteral("Program"));
    ui::FitListItemHeight(list);
    for (const QString& entry : ProgramEntries(request.letter, terminalLines)) list->addLine(entry);
    list->setSelectedLine(0);

    QPushButton* ok = addButton(ui::IdOk, QStringLiteral("OK"), 24, 88, 50, 14);
    addButton(ui::IdCancel, QStringLiteral("Cancel"), 82, 88, 50, 14);
    ok->setDefault(true);
    ok->setFocus();
    ui::CentreInWorkArea(this);
}

QStringList RunProgramDialog::ProgramEntries(char letter, const QStringList& terminalLines) {
    // "?:\Terminal" without its drive part: the terminal's own program.
    QStringList entries{HostText(kStrTerminalPlaceholder).mid(3)};
    std::string name;
    for (const QString& line : terminalLines) {
        // The name is used only when the call accepts the line for this letter; other lines are
        // skipped, and names that occur twice are listed twice.
        if (ops::ProgramNameOfLine(ui::ToBytes(line), letter, &name)) entries << ui::FromBytes(name);
    }
    return entries;
}

void RunProgramDialog::command(int id) {
    if (id == ui::IdOk) {
        const auto* list = controlAs<ui::LineList>(kIdPrograms);
        const int i = list->selectedLine();
        // Without a selection OK does nothing: the dialog stays open and the request keeps its
        // program.
        if (i < 0) return;
        request_.program = list->text(i);
        endDialog(ui::IdOk);
    } else if (id == ui::IdCancel) {
        endDialog(ui::IdCancel);
    }
}

int RunProgramChoice(QWidget* parent, RunRequest& request, const QStringList& terminalLines) {
    RunProgramDialog d(parent, request, terminalLines);
    return d.exec();
}

}  // namespace host
