// The Exchange panel's commands: choose the directory, widen and restore, refresh and delete on
// both sides.
#include "exchange.h"

#include "auto_baud_dialog.h"
#include "core/config_block.h"
#include "core/list_lines.h"
#include "core/terminal_model.h"
#include "main_window.h"
#include "ops/line_type.h"
#include "ops/local_files.h"
#include "ops/terminal_files.h"
#include "string_table.h"
#include "ui/choose_directory_dialog.h"
#include "ui/exchange_lines.h"
#include "ui/exchange_panel.h"
#include "ui/exchange_refresh.h"
#include "ui/line_call.h"
#include "ui/line_list.h"
#include "ui/message_box.h"
#include "ui/window_routines.h"

#include <QLineEdit>

#include <filesystem>

namespace host {

namespace {

const QChar kTab(QLatin1Char('\t'));
const QChar kVt(QLatin1Char('\v'));

// For 'A' this gives A:\, the start of a terminal-list line. A carriage return follows it in the
// header line, a file name and a vertical tab in a file line, and the searches below rely on that.
QString TerminalPrefix(char letter) { return QString(QLatin1Char(letter)) + QStringLiteral(":\\"); }

// All three must hold: the connection is new, there is a current location, and its kind of line
// searches for the rate. The pointer is tested before it is dereferenced, so this may be called
// while disconnected.
bool AutoBaudWorthTrying(const MainState& s) {
    return s.justConnected && s.current && ops::SearchesRate(*s.current);
}

}  // namespace

int GetTerminalSelection(MainWindow& window, QString* text, bool selectFirst) {
    return ui::GetListSelection(window.terminalList(), text, selectFirst);
}

int GetLocalSelection(MainWindow& window, QString* text, bool selectFirst) {
    return ui::GetListSelection(window.localList(), text, selectFirst);
}

// The carriage return after the prefix is what singles out the header line: a file line such as
// A:\TEST has a name at that place and does not match.
const core::ModelTraits* ModelOfAddress(const ui::LineList* terminalList, char letter) {
    const int i = terminalList->findPrefix(TerminalPrefix(letter) + QLatin1Char('\r'));
    if (i < 0) return nullptr;
    const std::string line = ui::ToBytes(terminalList->text(i));
    return core::ModelOfVersion(core::SplitTerminalLine(line).version);
}

// An unlisted terminal or an unknown model gives false, so files are refused only when the model
// is known to have no drive.
bool RefusesFiles(MainWindow& window, char letter) {
    const core::ModelTraits* model = ModelOfAddress(window.terminalList(), letter);
    return model && !model->hasDrive;
}

std::string LocalDirectory(const MainWindow& window) {
    if (!window.state.current) return {};
    return std::string(core::FieldText(window.state.current->directory));
}

void ResetWideView(MainWindow& window) {
    ui::ExchangePanel* panel = ui::ExchangePanel::of(&window);
    panel->resetWideView();
    // Kept equal to the panel's own state, as onToggleWide does; changing one without the other
    // would leave them disagreeing.
    window.state.listWidened = false;
}

void MainWindow::onChooseDirectory() {
    BusyScope busy(state);
    if (!state.current) return;
    ui::RestoreMainWindow();
    // The chooser gets the record's own directory buffer and its size, so after OK the new path is
    // already in the current location. Any other answer skips the update of the edit and the list.
    if (ui::ChooseDirectory(this, state.current->directory, sizeof state.current->directory) != ui::IdOk)
        return;
    const std::string dir = LocalDirectory(*this);
    directoryEdit()->setText(ui::FromBytes(dir));
    // The local list still shows the old directory. Its refresh goes through postCommand and not a
    // direct call, and onRefreshLocal takes a BusyScope of its own.
    postCommand(kIdRefreshLocal);
}

void MainWindow::onToggleWide(int id) {
    ui::ExchangePanel* panel = ui::ExchangePanel::of(this);
    panel->toggle(id);
    // Read back from the panel after the toggle, not flipped here, because the panel decides what
    // a click on either toggle leads to.
    state.listWidened = panel->isWidened();
}

void MainWindow::onRefreshTerminals() {
    BusyScope busy(state);
    if (!state.current) return;
    ui::RestoreMainWindow();
    ui::ExchangePanel* panel = ui::ExchangePanel::of(this);
    ui::TerminalRefreshSetup setup;
    setup.ctx = &state.link;
    setup.list = terminalList();
    setup.addressFlags = state.current->addressFlags;
    // True only when the rate dialog ended with OK. The conditions are tested at the moment of the
    // call, so a refresh on an older connection gets false without any dialog.
    setup.afterSilentVersion = [this](char letter) {
        if (!AutoBaudWorthTrying(state)) return false;
        ui::RestoreMainWindow();
        return RunAutoBaudDialog(*this, letter) == ui::IdOk;
    };
    setup.startWaitMs = timing_.refreshStartWaitMs;
    ui::RunTerminalRefresh(this, mapToGlobal(panel->terminalRect().topLeft()), setup);
}

void MainWindow::onRefreshLocal() {
    BusyScope busy(state);
    if (!state.current) return;
    ui::RestoreMainWindow();
    ui::ExchangePanel* panel = ui::ExchangePanel::of(this);
    // The directory comes from the current location's record, not from the text in the edit. The
    // panel's rectangle is in window coordinates, hence mapToGlobal for the position.
    ui::RunLocalRefresh(this, mapToGlobal(panel->localRect().topLeft()), localList(),
                        LocalDirectory(*this), timing_.refreshStartWaitMs);
}

void MainWindow::onDeleteTerminalFile() {
    BusyScope busy(state);
    QString line;
    if (GetTerminalSelection(*this, &line, true) < 0) return;
    const std::string bytes = ui::ToBytes(line);
    const core::TerminalLineParts parts = core::SplitTerminalLine(bytes);
    if (parts.header || !parts.hasInfo) return;  // only a file the terminal told about
    const std::string name(parts.name);
    // For terminal B and file TEST.DAT this is B:\TEST.DAT. The one text serves as the question,
    // the History entry and, with a vertical tab added, the key of the list line.
    const QString text = TerminalPrefix(parts.letter) + ui::FromBytes(name);
    ui::RestoreMainWindow();
    if (ui::MessageBox(this, text, HostText(kStrDeleting), ui::Buttons::OkCancel,
                       ui::Icon::Question, 2) != ui::IdOk)
        return;
    const int status = ui::RunLineCall([&] { return ops::DeleteTerminalFile(&state.link, parts.letter, name); });
    RecordHistory(HostText(kStrDelete) + text, std::nullopt, status);
    // Without the terminal's acknowledgement the line stays, as the file may still be there. The
    // vertical tab marks the end of the name in the key.
    if (status == TARVEX_ACK) ui::RemoveKeyedLine(terminalList(), text + kVt);
}

void MainWindow::onDeleteLocalFile() {
    BusyScope busy(state);
    QString line;
    if (GetLocalSelection(*this, &line, true) < 0) return;
    // The name is the part before the first tab; the rest of the line is not part of the path.
    const QString name = line.section(kTab, 0, 0);
    const std::string path = ops::JoinLocalPath(LocalDirectory(*this), ui::ToBytes(name));
    ui::RestoreMainWindow();
    if (ui::MessageBox(this, ui::FromBytes(path), HostText(kStrDeleting), ui::Buttons::OkCancel,
                       ui::Icon::Question, 2) != ui::IdOk)
        return;
    std::error_code ec;
    // This overload reports through ec instead of throwing. For a file that is already gone it
    // returns false with no error set, so that counts as not deleted and the line stays until the
    // next refresh.
    const bool deleted = std::filesystem::remove(std::filesystem::path(path), ec) && !ec;
    // A local delete has no line status of its own, so the result is put in the terms of one;
    // History gets the bare name, not the path.
    RecordHistory(HostText(kStrDelete) + name, std::nullopt, deleted ? TARVEX_ACK : TARVEX_ERROR);
    if (deleted) ui::RemoveKeyedLine(localList(), name + kTab);
}

}  // namespace host
