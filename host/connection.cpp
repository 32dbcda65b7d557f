// Connect (1018), Disconnect (1019), the keep-alive probe (timer 100) and the modem hang-up.
#include "connection.h"

#include "connect_dialog.h"
#include "exchange.h"
#include "line_failure.h"
#include "main_window.h"
#include "modem_dialog.h"
#include "ops/keep_alive.h"
#include "ops/line_open.h"
#include "ops/line_type.h"
#include "ops/location_lock.h"
#include "ops/state_folder.h"
#include "string_table.h"
#include "ui/exchange_lines.h"
#include "ui/line_call.h"
#include "ui/line_list.h"
#include "ui/message_box.h"
#include "ui/window_routines.h"
#include "ui/record_text.h"

#include <QLineEdit>
#include <QPushButton>

#include <filesystem>
#include <string>

namespace host {

namespace {

// The window's hold on its line, from connect to disconnect: one window per program.
ops::LocationLock& LineLock() {
    static ops::LocationLock lock;
    return lock;
}

// Takes the line of loc for this window. A line that another program holds is refused with a
// message naming the holder; a lock that cannot be made at all does not keep the window off
// the line (the serial ports stay exclusive in any case).
bool TakeLine(QWidget* owner, const core::LocationRecord& loc) {
    const std::filesystem::path folder = ops::StateFolder();
    if (folder.empty()) return true;
    const std::string name(core::FieldText(loc.name));
    ops::LocationLock& lock = LineLock();
    if (lock.take(folder, ops::LineLockName(loc), ops::ThisProcess("TarvexApp", name)) !=
        ops::LocationLock::Take::Held)
        return true;
    ui::RestoreMainWindow();
    const QString text = ui::FromRecordText(name) + QStringLiteral(" is in use by ") +
                         ui::FromBytes(lock.holder().describe());
    ui::MessageBox(owner, text, HostText(kStrError), ui::Buttons::Ok, ui::Icon::Question);
    return false;
}

}  // namespace

void ResetWindow(MainWindow& w) {
    w.setWindowTitle(HostText(kStrWelcome));
    w.directoryEdit()->clear();
    w.terminalList()->clearLines();
    w.localList()->clearLines();
    w.history()->clearLines();
    ResetWideView(w);  // toggles "M", lists at their own rectangles, the panel's controls shown
    w.SetConnectedState(false);
}

void MainWindow::onConnect() {
    // "Connect..." stays enabled until the line is up: that keeps the probe away meanwhile.
    button(kIdConnect)->setEnabled(true);
    state.justConnected = false;

    if (state.current == nullptr) {
        ui::RestoreMainWindow();
        ConnectDialog d(state.config, this, state.saveConfig);
        if (d.exec() != ui::IdOk) return;
    }
    ResetWindow(*this);

    const int index = state.config.currentIndex;
    if (index < 0 || index >= core::kLocationCount) return;
    state.current = &state.config.locations[index];
    core::LocationRecord& loc = *state.current;

    if (!TakeLine(this, loc)) {
        state.current = nullptr;
        return;
    }
    // A line that cannot be opened says why: the library keeps the reason until the next
    // set-up call succeeds, so it is shown before anything else is asked of the library.
    // Off the window's thread: a TCP connect waits up to its time-out.
    const bool opened =
        ui::RunLineCall([&] { return ops::ChooseLine(state.link, loc) != 0 && Tarvex_Connect(&state.link) != 0; });
    if (!opened) {
        LineLock().release();
        state.current = nullptr;
        ShowConnectFailure(this, ReadLineReason(state.link));
        return;
    }
    if (ops::DialsModem(loc)) {
        ui::RestoreMainWindow();
        const int dialled = RunModemDialog(this, ModemDialog::Mode::Dial, state.link, loc, timing_.modem);
        if (dialled != ui::IdOk) {
            state.current = nullptr;
            const LineReason why = ReadLineReason(state.link);
            ui::RunLineCall([this] { Tarvex_Disconnect(&state.link); });
            LineLock().release();
            ShowConnectFailure(this, why);
            return;
        }
    }

    setWindowTitle(ui::FromRecordText(core::FieldText(loc.name)));
    const std::string_view dir = core::FieldText(loc.directory);
    directoryEdit()->setText(QString::fromLocal8Bit(dir.data(), static_cast<qsizetype>(dir.size())));
    SetConnectedState(true);
    button(kIdPolling)->setFocus();
    RecordHistory(HostText(kStrConnect), std::nullopt, TARVEX_ACK);

    RefreshAfterConnect(*this);
}

void RefreshAfterConnect(MainWindow& w) {
    w.command(kIdRefreshLocal);
    w.state.justConnected = true;
    w.command(kIdRefreshTerminal);
    w.state.justConnected = false;
}

void MainWindow::onDisconnect() {
    if (state.current && ops::DialsModem(*state.current)) hangUpModem();
    ui::RunLineCall([this] { Tarvex_Disconnect(&state.link); });
    LineLock().release();
    ResetWindow(*this);
    button(kIdConnect)->setFocus();
    state.current = nullptr;
}

void MainWindow::noticeLostLine() {
    // Only between commands: a command that met the closed line runs to its end first (its
    // further calls time out at once), then the window goes back to "Welcome" and says why.
    if (state.busy != 0 || !state.connected || !state.current || state.link.lineOpen) return;
    const QString name = ui::FromRecordText(core::FieldText(state.current->name));
    const LineReason why = ReadLineReason(state.link);
    ui::RunLineCall([this] { Tarvex_Disconnect(&state.link); });
    LineLock().release();
    ResetWindow(*this);
    button(kIdConnect)->setFocus();
    state.current = nullptr;
    ShowLineLost(this, name, why);
}

void MainWindow::keepAliveTick() {
    const ops::KeepAliveGuards guards{state.busy != 0, state.current != nullptr,
                                      button(kIdConnect)->isEnabled()};
    if (!ops::KeepAliveEnter(state.activity, guards)) return;

    // The probe itself is no command: it raises the counter without marking activity.
    ++state.busy;
    std::vector<std::string> lines;
    // The list holds the terminals' texts as the refresh decoded them; compare the same bytes.
    for (const QString& l : terminalList()->lines()) lines.push_back(ui::ToBytes(l));
    ops::KeepAliveLine line;
    line.addressFlags = state.current->addressFlags;
    line.listedVersion = [&lines](char letter) { return ops::ListedVersion(lines, letter); };
    line.askVersion = [this](char letter, std::string& version) {
        char reply[TARVEX_TEXT_ROOM] = {};
        uint8_t length = TARVEX_TEXT_ROOM - 1;
        // Off the window's thread: a silent line must not freeze the window for the probe.
        const int status = ui::RunLineCall([&] { return Tarvex_GetVersion(&state.link, letter, reply, &length); });
        version.assign(reply, strnlen(reply, length));
        return status;
    };
    const ops::KeepAliveOutcome outcome = ops::KeepAliveProbe(state.activity, line);
    // A probe that found the line closed (the peer went away) is no changed terminal: the
    // window says that the line was lost, without a refresh that could only fail first.
    if (state.link.lineOpen) {
        switch (outcome) {
            case ops::KeepAliveOutcome::Disconnect: command(kIdDisconnect); break;
            case ops::KeepAliveOutcome::RefreshTerminals: command(kIdRefreshTerminal); break;
            case ops::KeepAliveOutcome::Quiet: break;
        }
    }
    --state.busy;
    noticeLostLine();
}

void MainWindow::hangUpModem() {
    if (!state.current) return;
    ui::RestoreMainWindow();
    RunModemDialog(this, ModemDialog::Mode::HangUp, state.link, *state.current, timing_.modem);
}

}  // namespace host
