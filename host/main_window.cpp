/*
 * Builds the main window, sends each command id to its handler and writes what happened to the
 * History list and the journal. The constructor creates the controls, then initialise measures
 * them, sets the enabled state from the link and starts the keep-alive timer last. Buttons, keys
 * and double-clicks meet in command, which runs dispatch and then looks for a line that was lost
 * on the way. The handlers share the MainState member, which holds the link, the current location
 * and the panel's geometry.
 */
#include "main_window.h"

#include "core/history.h"
#include "ops/journal.h"
#include "ops/line_type.h"
#include "string_table.h"
#include "ui/exchange_lines.h"
#include "ui/exchange_panel.h"
#include "ui/history_list.h"
#include "ui/line_list.h"
#include "ui/list_routines.h"
#include "ui/message_box.h"
#include "ui/toggle_button.h"
#include "ui/window_routines.h"
#include "ui/line_call.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

namespace host {

MainWindow::MainWindow(core::ConfigBlock& config, TarvexContext& link, QWidget* parent,
                       MainWindowTiming timing)
    : ui::Dialog(parent), state(config, link), timing_(timing) {
    setObjectName(QStringLiteral("TARVEXMANAGER"));
    // Moved and minimised, never resized, maximised or closed from the frame: "Exit" is the way out.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint);
    setWindowTitle(HostText(kStrWelcome));
    setFixedSizeDlu(376, 220);
    buildControls();
    initialise();
}

// The timer is stopped first so that no tick reaches a window being taken down. The global pointer
// is cleared only while it still points here, so another window registered since then stays
// registered.
MainWindow::~MainWindow() {
    keepAlive_.stop();
    if (ui::MainWindow() == this) ui::SetMainWindow(nullptr);
}

void MainWindow::buildControls() {
    addGroup(QStringLiteral("Exchange"), 6, 4, 364, 124);
    auto* dir = addEdit(kIdDirectory, 12, 15, 330, 12, true);
    dir->setAccessibleName(QStringLiteral("Local directory"));
    addButton(kIdChooseDirectory, QStringLiteral("..."), 346, 15, 18, 12)
        ->setAccessibleName(QStringLiteral("Choose the local directory"));

    auto* tTerminal = new ui::ToggleButton(QStringLiteral("M"), this);
    addControl(tTerminal, kIdToggleTerminal, 12, 30, 16, 10);
    auto* tLocal = new ui::ToggleButton(QStringLiteral("M"), this);
    addControl(tLocal, kIdToggleLocal, 348, 30, 16, 10);
    // The toggles are made by hand and placed with addControl, so their clicks are connected to
    // their ids here.
    routeClicks(tTerminal, kIdToggleTerminal);
    routeClicks(tLocal, kIdToggleLocal);
    tTerminal->setAccessibleDescription(QStringLiteral("Widen or restore the terminal list"));
    tLocal->setAccessibleDescription(QStringLiteral("Widen or restore the local list"));

    auto* terminals = addList(kIdTerminalList, 12, 42, 162, 64);
    // Lines begin with their terminal's prefix, such as A:\, so sorting keeps the lines of one
    // terminal together.
    terminals->setSorted(true);
    terminals->setAccessibleName(QStringLiteral("Terminal files"));
    auto* locals = addList(kIdLocalList, 202, 42, 162, 64);
    locals->setSorted(true);
    locals->setAccessibleName(QStringLiteral("Local files"));

    addButton(kIdUpload, QStringLiteral("->"), 178, 56, 20, 14);
    addButton(kIdDownload, QStringLiteral("<-"), 178, 76, 20, 14);
    addButton(kIdRefreshTerminal, QStringLiteral("Refresh"), 12, 110, 50, 13);
    addButton(kIdDeleteTerminal, QStringLiteral("Delete"), 66, 110, 50, 13);
    addButton(kIdRefreshLocal, QStringLiteral("Refresh"), 260, 110, 50, 13);
    addButton(kIdDeleteLocal, QStringLiteral("Delete"), 314, 110, 50, 13);

    addGroup(QStringLiteral("Command"), 6, 130, 120, 26);
    // Room for a single line, so the list needs no scroll bar; a double-click or Enter runs the
    // command.
    auto* commands = addList(kIdCommandList, 12, 141, 108, 10);
    commands->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    commands->setDrawFunction(ui::drawCommandLine);
    commands->setAccessibleName(QStringLiteral("Command"));

    addGroup(QStringLiteral("History"), 132, 130, 238, 86);
    auto* hist = addList(kIdHistory, 138, 141, 226, 70);
    ui::MakeHistoryList(hist);
    hist->setAccessibleName(QStringLiteral("History"));

    addButton(kIdRun, QStringLiteral("Run..."), 6, 160, 58, 13);
    addButton(kIdReset, QStringLiteral("Reset..."), 68, 160, 58, 13);
    addButton(kIdPolling, QStringLiteral("Polling..."), 6, 175, 58, 13);
    addButton(kIdToolBox, QStringLiteral("ToolBox..."), 68, 175, 58, 13);
    addButton(kIdConnect, QStringLiteral("Connect..."), 6, 190, 58, 13);
    addButton(kIdDisconnect, QStringLiteral("Disconnect"), 68, 190, 58, 13);
    addButton(kIdExit, QStringLiteral("Exit"), 68, 204, 58, 13);
}

void MainWindow::initialise() {
    ui::SetMainWindow(this);

    // The toggles keep their template corner and take the size of their pictures.
    for (int id : {kIdToggleTerminal, kIdToggleLocal}) {
        ui::ToggleButton* t = toggle(id);
        QRect g = t->geometry();
        // QRect::right() is x + width - 1. A toggle at 600 and 30 wide has right() 629; with a
        // picture 20 wide the new left is 629 + 1 - 20 = 610, and the edge stays at 630.
        if (id == kIdToggleLocal) g.moveLeft(g.right() + 1 - ui::kToggleWidth);  // right edge kept
        t->setGeometry(g.x(), g.y(), ui::kToggleWidth, ui::kToggleHeight);
        t->setText(QStringLiteral("M"));
    }

    // Done before the rectangles below are taken, so they record the lists as fitted.
    for (ui::LineList* l : {terminalList(), localList(), commandList(), history()})
        ui::FitListItemHeight(l);

    // These are the rectangles of the normal layout, so they must be read before either list can
    // be widened.
    state.terminalRect = terminalList()->geometry();
    state.localRect = localList()->geometry();
    // From the terminal list's top left to the local list's bottom right, which takes in the gap
    // with the two arrow buttons.
    state.panelRect = QRect(state.terminalRect.topLeft(), state.localRect.bottomRight());
    state.columnWidth = terminalList()->contentsRect().width();
    ui::ExchangePanel::of(this);  // the panel's own record of the geometry, and its line drawing

    commandList()->addLine(HostText(kStrSetDateTime), kCommandSetDateTime);

    // Asked of the link, not assumed: the line may already be open when the window is made.
    SetConnectedState(state.link.lineOpen != 0);

    button(kIdConnect)->setFocus();
    ui::CentreInWorkArea(this);
    // Set before the timer starts, so the first tick finds no command marked as running.
    state.busy = 0;

    keepAlive_.setInterval(kKeepAlivePeriodMs);
    keepAlive_.setObjectName(QStringLiteral("timer100"));
    // The window is the context object, so Qt drops the connection when the window is destroyed.
    connect(&keepAlive_, &QTimer::timeout, this, [this] { keepAliveTick(); });
    keepAlive_.start();
}

ui::LineList* MainWindow::terminalList() const { return controlAs<ui::LineList>(kIdTerminalList); }
ui::LineList* MainWindow::localList() const { return controlAs<ui::LineList>(kIdLocalList); }
ui::LineList* MainWindow::commandList() const { return controlAs<ui::LineList>(kIdCommandList); }
ui::LineList* MainWindow::history() const { return controlAs<ui::LineList>(kIdHistory); }
QLineEdit* MainWindow::directoryEdit() const { return controlAs<QLineEdit>(kIdDirectory); }
ui::ToggleButton* MainWindow::toggle(int id) const { return controlAs<ui::ToggleButton>(id); }
QPushButton* MainWindow::button(int id) const { return controlAs<QPushButton>(id); }

// Works on two ranges of ids, so a control added with an id inside one of them is enabled and
// disabled along with the rest, without a change here.
void MainWindow::SetConnectedState(bool on) {
    for (int id = kIdDirectory; id <= kIdDeleteLocal; ++id) {
        // An id in the range need not have a control, hence the null test.
        if (QWidget* w = control(id)) w->setEnabled(on);
    }
    for (int id = kIdHistory; id <= kIdToolBox; ++id) {
        if (QWidget* w = control(id)) w->setEnabled(on);
    }
    // Connect and Disconnect are opposites, so just one of them is enabled at a time.
    control(kIdConnect)->setEnabled(!on);
    control(kIdDisconnect)->setEnabled(on);
    state.connected = on;
    commandList()->setGreyed(!on);
    // repaint draws at once, where update would wait for the event loop, which a following line
    // call may hold up.
    commandList()->viewport()->repaint();
}

namespace {

// The journal keeps every History line with its location and address. A line that only
// received (a stop) belongs to the address of the exchange before it.
char g_journalAddress = '\0';

// With no current location the journal gets an empty name.
std::string JournalLocation(const MainState& state) {
    return state.current ? std::string(core::FieldText(state.current->name)) : std::string();
}

// Keeps "nothing sent" or "nothing received" apart from an empty text, which stays a value.
std::optional<std::string> Bytes(const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    return ui::ToBytes(*text);
}

}  // namespace

void MainWindow::RecordHistory(const std::optional<QString>& sent,
                               const std::optional<QString>& received, int status) {
    ui::LogExchange(history(), sent, received, status, kHistoryLimit);
    // Must come before the journal entry, so that a line with something sent is filed under its
    // own address. With nothing sent, the address of the exchange before it stays.
    if (sent) g_journalAddress = ops::AddressOfHistoryText(ui::ToBytes(*sent));
    // Without a journal the exchange is still shown in History; the journal is an addition, not a
    // condition.
    if (ops::Journal* journal = ops::ProcessJournal("TarvexApp"))
        journal->appendExchange(JournalLocation(state), g_journalAddress, Bytes(sent), Bytes(received), status);
}

// A null pointer means that direction had no text and becomes nullopt; the strings are read as
// Latin-1.
void MainWindow::RecordHistory(const char* sent, const char* received, int status) {
    const auto text = [](const char* t) -> std::optional<QString> {
        if (!t) return std::nullopt;
        return QString::fromLatin1(t);
    };
    RecordHistory(text(sent), text(received), status);
}

// A note is no exchange: it leaves the remembered address alone and is filed under the last one
// used.
void MainWindow::RecordInfo(const QString& text) {
    ui::AddListLine(history(), ui::HistoryLine(QLatin1Char(core::kHistoryInfo), text), kHistoryLimit,
                    true);
    if (ops::Journal* journal = ops::ProcessJournal("TarvexApp"))
        journal->append(JournalLocation(state), g_journalAddress,
                        core::HistoryLine(core::kHistoryInfo, ui::ToBytes(text)));
    history()->viewport()->repaint();
}

// dispatch calls this again for Enter, a double-click and the Delete key. The inner call then
// looks for a lost line first and the outer one looks again, so noticeLostLine has to bear being
// called twice for one action.
void MainWindow::command(int id) {
    dispatch(id);
    // Every command may have made a line call: the one that met a line gone away says so.
    // Exit closed the line on purpose and ends the window.
    if (id != kIdExit) noticeLostLine();
}

void MainWindow::dispatch(int id) {
    switch (id) {
        case ui::IdOk:  // Enter: only the Command list acts on it
            if (commandList()->hasFocus()) command(kCmdRunCommand);
            return;
        case ui::IdCancel:  // Escape and the frame's close: the main window stays
            return;
        case kIdChooseDirectory: onChooseDirectory(); return;
        case kIdToggleTerminal:
        case kIdToggleLocal: onToggleWide(id); return;
        case kIdUpload: onUpload(); return;
        case kIdDownload: onDownload(); return;
        case kIdRefreshTerminal: onRefreshTerminals(); return;
        case kIdDeleteTerminal: onDeleteTerminalFile(); return;
        case kIdRefreshLocal: onRefreshLocal(); return;
        case kIdDeleteLocal: onDeleteLocalFile(); return;
        case kIdCommandList: command(kCmdRunCommand); return;  // double-click
        case kIdRun: onRun(); return;
        case kIdReset: onReset(); return;
        case kIdPolling: onPolling(); return;
        case kIdToolBox: onToolBox(); return;
        case kIdConnect: onConnect(); return;
        case kIdDisconnect: onDisconnect(); return;
        case kIdExit: onExit(); return;
        case kCmdClearHistory: clearHistory(); return;
        case kCmdDeleteKey: onDeleteKey(); return;
        case kCmdRunCommand: onRunCommand(); return;
        case kCmdSetDateTime: onSetDateTime(); return;
        // An id without a handler does nothing, though command still looks for a lost line
        // afterwards.
        default: return;
    }
}

// Goes through command with the button's own id, so the key and the button share one path,
// question included. With the focus on another control the key does nothing.
void MainWindow::onDeleteKey() {
    if (terminalList()->hasFocus())
        command(kIdDeleteTerminal);
    else if (localList()->hasFocus())
        command(kIdDeleteLocal);
    else if (history()->hasFocus())
        command(kCmdClearHistory);
}

// Empties only the list on the screen; entries already in the journal stay.
void MainWindow::clearHistory() {
    history()->clearLines();
    history()->viewport()->repaint();
}

void MainWindow::onExit() {
    BusyScope busy(state);
    // With the line closed there is nothing to lose, so the window ends without a question.
    if (state.link.lineOpen) {
        const int answer = ui::MessageBox(this, HostText(kStrSure), HostText(kStrExit), ui::Buttons::YesNo,
                                          ui::Icon::Question, 2);
        // Anything but Yes leaves both the line and the window as they were.
        if (answer != ui::IdYes) return;
        // The modem is hung up while the line is still open, since after Tarvex_Disconnect no
        // command could reach it. The location is tested first because the line's state and the
        // current location are separate things.
        if (state.current && ops::DialsModem(*state.current)) hangUpModem();
        ui::RunLineCall([this] { Tarvex_Disconnect(&state.link); });
    }
    endDialog(kIdExit);
}

}  // namespace host
