// The terminal commands: run a program (1014), reset (1015), and the Command list (2004) with its
// one entry, set date and time (2104). Each starts from the terminal list's selection, asks in
// its dialog, then makes one link call per terminal and records each in the History.
#include "commands.h"

#include "date_time_dialog.h"
#include "exchange.h"
#include "main_window.h"
#include "reset_dialog.h"
#include "run_program_dialog.h"
#include "string_table.h"
#include "ui/exchange_lines.h"
#include "ui/line_call.h"
#include "ui/line_list.h"
#include "ui/window_routines.h"

#include <QObject>

namespace host {

namespace {

// Holds the commands' record as a child of the main window, so it lives exactly as long.
class CommandsHolder : public QObject {
public:
    explicit CommandsHolder(QObject* parent) : QObject(parent) {
        setObjectName(QStringLiteral("terminalCommands"));
    }
    CommandsRecord record;
};

// The common start: the letter of the selected terminal-list line, or '\0' when none is
// selected (the list then selects its first line).
char SelectedLetter(MainWindow& window) {
    QString line;
    if (GetTerminalSelection(window, &line, true) < 0 || line.isEmpty()) return '\0';
    return line.at(0).toLatin1();
}

QString Letter(char letter) { return QString(QLatin1Char(letter)); }

}  // namespace

CommandsRecord& CommandsOf(MainWindow& window) {
    auto* holder = window.findChild<CommandsHolder*>(QStringLiteral("terminalCommands"),
                                                     Qt::FindDirectChildrenOnly);
    if (!holder) holder = new CommandsHolder(&window);
    return holder->record;
}

void MainWindow::onRun() {
    BusyScope busy(state);
    if (!state.current) return;
    const char letter = SelectedLetter(*this);
    if (!letter) return;
    if (RefusesFiles(*this, letter)) {
        RecordInfo(HostText(kStrNotSupported));
        return;
    }
    RunRequest& request = CommandsOf(*this).run;
    request.letter = letter;
    ui::RestoreMainWindow();
    if (RunProgramChoice(this, request, terminalList()->lines()) != ui::IdOk) return;

    const int status = ui::RunLineCall([&] { return ops::RunProgram(&state.link, letter, ui::ToBytes(request.program)); });
    RecordHistory(HostText(kStrRun) + Letter(letter) + QStringLiteral(":\\") + request.program,
                  std::nullopt, status);
}

void MainWindow::onReset() {
    BusyScope busy(state);
    if (!state.current) return;
    const char letter = SelectedLetter(*this);
    if (!letter) return;
    bool& currentOnly = CommandsOf(*this).resetCurrentOnly;
    ui::RestoreMainWindow();
    if (ResetChoice(this, currentOnly) != ui::IdOk) return;

    for (char a : ops::ChosenAddresses(state.current->addressFlags, letter, currentOnly)) {
        const int status = ui::RunLineCall([&] { return ops::ResetTerminal(&state.link, a); });
        RecordHistory(HostText(kStrReset) + Letter(a), std::nullopt, status);
    }
}

void MainWindow::onRunCommand() {
    if (!state.connected || !commandList()->hasFocus()) return;
    const int i = commandList()->selectedLine();
    if (i < 0) return;
    command(2100 + static_cast<int>(commandList()->lineData(i)));
}

void MainWindow::onSetDateTime() {
    BusyScope busy(state);
    if (!state.current) return;
    const char letter = SelectedLetter(*this);
    if (!letter) return;
    ops::ClockSetting& clock = CommandsOf(*this).clock;
    ui::RestoreMainWindow();
    ClockFollows follows{};
    if (DateTimeChoice(this, clock, terminalList()->selectedLine() >= 0, &follows) != ui::IdOk) return;

    const QString sent = HostText(kStrSetDateTime) + HostText(kStrOf);
    for (char a : ops::ChosenAddresses(state.current->addressFlags, letter, clock.currentOnly)) {
        // Read at each terminal: the fields the user left alone carry the PC's clock of now,
        // not that of the moment the dialog opened.
        const std::string clockText = ops::ClockTextOf(ClockAtSend(clock, follows, QDateTime::currentDateTime()));
        const int status = ui::RunLineCall([&] { return ops::SetTerminalClock(&state.link, a, clockText); });
        RecordHistory(sent + Letter(a), std::nullopt, status);
    }
}

}  // namespace host
