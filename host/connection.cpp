// Connect (1018), Disconnect (1019), the keep-alive probe (timer 100) and the modem hang-up.
#include "connection.h"

#include "connect_dialog.h"
#include "exchange.h"
#include "main_window.h"
#include "modem_dialog.h"
#include "ops/keep_alive.h"
#include "string_table.h"
#include "ui/exchange_lines.h"
#include "ui/line_list.h"
#include "ui/window_routines.h"
#include "ui/record_text.h"

#include <QLineEdit>
#include <QPushButton>

#include <string>

namespace host {

namespace {

std::string Text(std::string_view s) { return std::string(s); }

// Opens the line of the location: TCP/IP by its address, port and timeout texts, any other
// type by its serial settings. 0 when the link library refused.
int OpenLine(TarvexContext& link, const core::LocationRecord& loc) {
    if (loc.type == core::kTypeTcpIp) {
        const std::string address = Text(core::FieldText(loc.ipAddress));
        const std::string port = Text(core::FieldText(loc.port));
        const std::string timeout = Text(core::FieldText(loc.timeout));
        return Tarvex_TcpIp(&link, address.c_str(), port.c_str(), timeout.c_str());
    }
    return Tarvex_SetupEx(&link, loc.comm.port, loc.comm.baud, loc.comm.stopBits, loc.comm.parity);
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
        ConnectDialog d(state.config, this);
        if (d.exec() != ui::IdOk) return;
    }
    ResetWindow(*this);

    const int index = state.config.currentIndex;
    if (index < 0 || index >= core::kLocationCount) return;
    state.current = &state.config.locations[index];
    core::LocationRecord& loc = *state.current;

    if (OpenLine(state.link, loc) == 0 || Tarvex_Connect(&state.link) == 0) {
        state.current = nullptr;
        return;
    }
    if (loc.type == core::kTypeModem) {
        ui::RestoreMainWindow();
        if (RunModemDialog(this, ModemDialog::Mode::Dial, state.link, loc) != ui::IdOk) {
            Tarvex_Disconnect(&state.link);
            state.current = nullptr;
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
    if (state.current && state.current->type == core::kTypeModem) hangUpModem();
    Tarvex_Disconnect(&state.link);
    ResetWindow(*this);
    button(kIdConnect)->setFocus();
    state.current = nullptr;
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
        const int status = Tarvex_GetVersion(&state.link, letter, reply, &length);
        version.assign(reply, strnlen(reply, length));
        return status;
    };
    switch (ops::KeepAliveProbe(state.activity, line)) {
        case ops::KeepAliveOutcome::Disconnect: command(kIdDisconnect); break;
        case ops::KeepAliveOutcome::RefreshTerminals: command(kIdRefreshTerminal); break;
        case ops::KeepAliveOutcome::Quiet: break;
    }
    --state.busy;
}

void MainWindow::hangUpModem() {
    if (!state.current) return;
    ui::RestoreMainWindow();
    RunModemDialog(this, ModemDialog::Mode::HangUp, state.link, *state.current);
}

}  // namespace host
