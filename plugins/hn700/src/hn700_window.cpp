/*
 * Runs the HN700 tool box window on state shared with its host. Construction builds the controls,
 * publishes three lists in that state and copies the host's file lists; destruction copies lists
 * and directory back and withdraws the pointers. User actions arrive in command(), which offers
 * them to the shared key handling first and then picks a handler. Handlers that refresh or delete
 * work on the selected directory or the terminal, and a delete takes its line out of the list
 * after success. The directory lives in the state's location record, and the edit field just
 * displays it.
 */
#include "hn700_window.h"
#include "ui/line_call.h"

#include "core/config_block.h"
#include "kit/command_keys.h"
#include "kit/list_kit.h"
#include "kit/toolbox_entry.h"
#include "ops/local_files.h"
#include "ops/portable_transfer.h"
#include "ops/terminal_files.h"
#include "ui/choose_directory_dialog.h"
#include "ui/exchange_lines.h"
#include "ui/exchange_panel.h"
#include "ui/exchange_refresh.h"
#include "ui/history_list.h"
#include "ui/line_list.h"
#include "ui/message_box.h"
#include "ui/toggle_button.h"
#include "ui/record_text.h"

#include <QIcon>
#include <QLineEdit>
#include <QPixmap>

#include <filesystem>

namespace hn700 {

namespace {

const QChar kTab(QLatin1Char('\t'));
const QChar kVt(QLatin1Char('\v'));

QString Prefix(char letter) { return QString(QLatin1Char(letter)) + QStringLiteral(":\\"); }

// The fixed texts of the Command list; they stay in this window only.
const char* const kCommands[] = {"Define F1", "Define F2", "Define F3", "Define F4"};

// The target is cleared first, so its old lines do not mix with the copied ones. If either list is
// missing, the target keeps what it has.
void CopyLines(const ui::LineList* from, ui::LineList* to) {
    if (!from || !to) return;
    to->clearLines();
    for (const QString& line : from->lines()) to->addLine(OwnedCopy(line));
}

}  // namespace

// Copying a QString normally shares its data, and the data of a QStringLiteral lies inside this
// library. Building from pointer and length forces a new buffer that does not depend on the
// library staying loaded.
QString OwnedCopy(const QString& s) { return QString(s.constData(), s.size()); }

// state is held by reference and must outlive the window, since the destructor still writes to it.
// The controls have to exist before openingSteps(), which looks them up by id and fills them.
Hn700Window::Hn700Window(kit::ToolBoxState& state, Hn700Timing timing)
    : ui::Dialog(nullptr), state_(state), timing_(timing) {
    setObjectName(QStringLiteral("TOOLBOX"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    const QImage icon = kit::PluginIconImage();
    if (!icon.isNull()) setWindowIcon(QIcon(QPixmap::fromImage(icon)));
    setFixedSizeDlu(376, 220);
    buildControls();
    openingSteps();
}

// The child controls are still alive in this body, as QWidget deletes them later, so writeBack()
// can read the lists. Clearing the pointers afterwards keeps the state from pointing at deleted
// lists.
Hn700Window::~Hn700Window() {
    writeBack();
    state_.terminalList = nullptr;
    state_.commandList = nullptr;
    state_.historyList = nullptr;
}

void Hn700Window::buildControls() {
    addGroup(QStringLiteral("Exchange"), 6, 6, 210, 190);
    addEdit(kIdDirectory, 12, 16, 186, 12, true)->setAccessibleName(QStringLiteral("Local directory"));
    addButton(kIdChoose, QStringLiteral("..."), 198, 16, 12, 12)
        ->setAccessibleName(QStringLiteral("Choose the local directory"));
    for (const auto& [id, x] : {std::pair{int(kIdTerminalToggle), 12}, std::pair{int(kIdLocalToggle), 194}}) {
        auto* t = new ui::ToggleButton(QStringLiteral("M"), this);
        addControl(t, id, x, 34, 16, 10);
        routeClicks(t, id);
    }
    ui::LineList* terminals = addList(kIdTerminalList, 12, 44, 87, 128);
    terminals->setSorted(true);
    terminals->setAccessibleName(QStringLiteral("Terminal files"));
    ui::LineList* locals = addList(kIdLocalList, 123, 44, 87, 128);
    locals->setSorted(true);
    locals->setAccessibleName(QStringLiteral("Local files"));
    addButton(kIdUpload, QStringLiteral("->"), 105, 74, 12, 12);
    addButton(kIdDownload, QStringLiteral("<-"), 105, 130, 12, 12);
    addButton(kIdTerminalRefresh, QStringLiteral("Refresh"), 12, 178, 40, 12);
    addButton(kIdTerminalDelete, QStringLiteral("Delete"), 59, 178, 40, 12);
    addButton(kIdLocalRefresh, QStringLiteral("Refresh"), 123, 178, 40, 12);
    addButton(kIdLocalDelete, QStringLiteral("Delete"), 170, 178, 40, 12);

    addGroup(QStringLiteral("Command"), 221, 6, 148, 82);
    ui::LineList* cmds = addList(kIdCommandList, 227, 16, 136, 66);
    cmds->setDrawFunction(kit::DrawCommandLine);
    cmds->setAccessibleName(QStringLiteral("Command"));
    addGroup(QStringLiteral("History"), 221, 90, 148, 106);
    ui::LineList* hist = addList(kIdHistory, 227, 102, 136, 87);
    ui::MakeHistoryList(hist);
    hist->setAccessibleName(QStringLiteral("History"));
    addButton(kIdExit, QStringLiteral("Exit"), 327, 202, 42, 12);

    // Makes the lists reachable for code that has the state but not this window. They stay owned
    // by the window, so the pointers hold until its destructor clears them.
    state_.terminalList = terminals;
    state_.commandList = cmds;
    state_.historyList = hist;
}

void Hn700Window::openingSteps() {
    for (int id : {int(kIdTerminalToggle), int(kIdLocalToggle)}) {
        QWidget* t = control(id);
        // Keeps the position that came from dialog units but replaces the size with the fixed
        // pixel size of a toggle.
        t->setGeometry(t->x(), t->y(), ui::kToggleWidth, ui::kToggleHeight);
        static_cast<ui::ToggleButton*>(t)->setText(QStringLiteral("M"));
    }
    for (ui::LineList* l : {terminalList(), localList(), commandList(), history()})
        kit::FitListItemHeight(l);
    ui::ExchangePanel::of(this);  // geometry, column width and the lists' drawing; wide view off

    directoryEdit()->setText(ui::FromBytes(directory()));
    // The host's lists are found under this window's own ids, so kIdTerminalList and kIdLocalList
    // must match the numbers used in the host's dialog. Without a host dialog both lists start
    // empty.
    if (auto* host = ui::dialogOf(state_.hostWindow)) {
        CopyLines(host->controlAs<ui::LineList>(kIdTerminalList), terminalList());
        CopyLines(host->controlAs<ui::LineList>(kIdLocalList), localList());
    }
    for (const char* text : kCommands) commandList()->addLine(QString::fromLatin1(text));
    setWindowTitle(ui::FromRecordText(core::FieldText(state_.location.name)));
    kit::CentreInWorkArea(this);
    control(kIdExit)->setFocus();
}

// Does nothing if the host has no dialog any more. The directory is taken from the state, so it
// includes a choice made in this window.
void Hn700Window::writeBack() {
    auto* host = ui::dialogOf(state_.hostWindow);
    if (!host) return;
    // Copied into fresh heap texts: the host keeps them after this library is unloaded.
    if (auto* edit = host->controlAs<QLineEdit>(kIdDirectory))
        edit->setText(OwnedCopy(ui::FromBytes(directory())));
    CopyLines(terminalList(), host->controlAs<ui::LineList>(kIdTerminalList));
    CopyLines(localList(), host->controlAs<ui::LineList>(kIdLocalList));
}

ui::LineList* Hn700Window::terminalList() const { return controlAs<ui::LineList>(kIdTerminalList); }
ui::LineList* Hn700Window::localList() const { return controlAs<ui::LineList>(kIdLocalList); }
ui::LineList* Hn700Window::commandList() const { return controlAs<ui::LineList>(kIdCommandList); }
ui::LineList* Hn700Window::history() const { return controlAs<ui::LineList>(kIdHistory); }
QLineEdit* Hn700Window::directoryEdit() const { return controlAs<QLineEdit>(kIdDirectory); }

std::string Hn700Window::directory() const { return std::string(core::FieldText(state_.location.directory)); }

void Hn700Window::restoreIfMinimised() {
    if (isMinimized()) showNormal();
}

void Hn700Window::command(int id) {
    // A true result means the shared handling has dealt with the id, and the switch below must not
    // act on it again.
    if (kit::HandleCommandKey(*this, {kIdCommandList, kIdExit, kCmdDefineBase}, id, commandList(),
                              history()))
        return;
    switch (id) {
        case kIdChoose: onChooseDirectory(); return;
        case kIdTerminalToggle:
        case kIdLocalToggle: ui::ExchangePanel::of(this)->toggle(id); return;
        case kIdUpload: onUpload(); return;
        case kIdDownload: onDownload(); return;
        case kIdTerminalRefresh: onTerminalRefresh(); return;
        case kIdTerminalDelete: onTerminalDelete(); return;
        case kIdLocalRefresh: onLocalRefresh(); return;
        case kIdLocalDelete: onLocalDelete(); return;
        default:
            // Turns 4000 to 4003 into 0 to 3: id 4002 calls onDefineKey(2), which defines F3.
            // Other unknown ids are ignored.
            if (id >= kCmdDefineBase && id < kCmdDefineBase + 4) onDefineKey(id - kCmdDefineBase);
            return;
    }
}

// The vertical tab belongs to the key, because it ends the name in a terminal line. Without it
// "A:\AB" would also be the beginning of the line for "A:\ABC".
void Hn700Window::RemoveTerminalLine(const QString& terminalText) {
    ui::RemoveKeyedLine(terminalList(), terminalText + kVt);
}

// Local lines end the name with a tab instead, and the tab guards against longer names in the same
// way.
void Hn700Window::RemoveLocalLine(const QString& name) { ui::RemoveKeyedLine(localList(), name + kTab); }

void Hn700Window::PutListLine(ui::LineList* list, const QString& line) { ui::PutListLine(list, line); }

void Hn700Window::Log(const std::optional<QString>& sent, const std::optional<QString>& received,
                      int status) {
    kit::LogExchange(history(), sent, received, status, kHistoryCap);
}

void Hn700Window::onChooseDirectory() {
    restoreIfMinimised();
    // The dialog gets the state's own fixed-size field and its size, so after OK directory()
    // already reads the new choice.
    if (ui::ChooseDirectory(this, state_.location.directory, sizeof state_.location.directory) != ui::IdOk)
        return;
    directoryEdit()->setText(ui::FromBytes(directory()));
    // Posted as a command, so the new directory is listed by the same path as a press of the local
    // Refresh button.
    postCommand(kIdLocalRefresh);
}

void Hn700Window::onTerminalRefresh() {
    restoreIfMinimised();
    ui::TerminalRefreshSetup setup;
    setup.ctx = &state_.link;
    setup.list = terminalList();
    setup.addressFlags = state_.location.addressFlags;
    setup.pause = ops::Pause::Never;
    // The list's geometry is relative to this window, so the window's mapToGlobal() turns its
    // corner into a screen position.
    ui::RunTerminalRefresh(this, mapToGlobal(terminalList()->geometry().topLeft()), setup);
}

void Hn700Window::onLocalRefresh() {
    restoreIfMinimised();
    ui::RunLocalRefresh(this, mapToGlobal(localList()->geometry().topLeft()), localList(), directory());
}

// Deletes the selected local file after a question. The outcome is logged either way, but the line
// goes only if the file was really removed.
void Hn700Window::onLocalDelete() {
    QString line;
    if (kit::GetListSelection(localList(), &line, true) < 0) return;
    // The name is the part before the first tab: "JOB.DAT\t120" gives "JOB.DAT".
    const QString name = line.section(kTab, 0, 0);
    const std::string path = ops::JoinLocalPath(directory(), ui::ToBytes(name));
    if (ui::MessageBox(this, ui::FromBytes(path), QStringLiteral("Deleting..."), ui::Buttons::OkCancel,
                       ui::Icon::Question, 2) != ui::IdOk)
        return;
    std::error_code ec;
    // remove() also returns false, without an error code, when the file does not exist. Such a
    // file is therefore logged as an error and its line stays.
    const bool deleted = std::filesystem::remove(std::filesystem::path(path), ec) && !ec;
    Log(QStringLiteral("Delete ") + name, std::nullopt, deleted ? TARVEX_ACK : TARVEX_ERROR);
    if (deleted) RemoveLocalLine(name);
}

// Splits the selected line into drive letter and name, then chooses the delete by the kind of
// name. Vorna and application files have their own routines, which take just the letter.
void Hn700Window::onTerminalDelete() {
    QString line;
    if (kit::GetListSelection(terminalList(), &line, true) < 0) return;
    const int vt = line.indexOf(kVt);
    if (vt < 3) return;  // a header, or a name the terminal told nothing about
    const char letter = line.at(0).toLatin1();
    // The name starts after the letter, colon and backslash. In "A:\JOB.DAT\v" the vertical tab is
    // at 10, so 7 characters from index 3 give "JOB.DAT".
    const QString name = line.mid(3, vt - 3);
    switch (ops::KindOfName(ui::ToBytes(name))) {
        case ops::PortableKind::Vorna: VornaDelete(letter); break;
        case ops::PortableKind::Application: ApplicationDelete(letter); break;
        case ops::PortableKind::Plain: PlainTerminalDelete(letter, name); break;
    }
}

// Asks, deletes over the line and logs the status. The same text, such as "A:\JOB.DAT", serves as
// question, list key and log entry, so it must be built exactly as the terminal list writes it.
void Hn700Window::PlainTerminalDelete(char letter, const QString& name) {
    const QString text = Prefix(letter) + name;
    if (ui::MessageBox(this, text, QStringLiteral("Deleting..."), ui::Buttons::OkCancel,
                       ui::Icon::Question, 2) != ui::IdOk)
        return;
    const int status = ui::RunLineCall([&] { return ops::DeleteTerminalFile(&state_.link, letter, ui::ToBytes(name), ops::Pause::Never); });
    // Without an acknowledgement the file may still be on the terminal, so its line is kept.
    if (status == TARVEX_ACK) RemoveTerminalLine(text);
    Log(QStringLiteral("Delete ") + text, std::nullopt, status);
}

}  // namespace hn700
