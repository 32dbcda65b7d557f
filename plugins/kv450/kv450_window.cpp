/*
 * Runs the two commands of a KV450 window on the line picked in the terminal list. Configuring
 * opens a dialog and passes the accepted settings to the kit; turning off the UPS battery asks
 * nothing more and sends its message to the one terminal at once, off the window's thread. The
 * exchange is logged with the translated status.
 */
#include "kv450_window.h"

#include "core/address.h"
#include "kit/device_dialog.h"
#include "kit/list_kit.h"
#include "kit/toolbox_state.h"
#include "kv450_record.h"
#include "tarvex.h"
#include "ui/line_call.h"

namespace kv450 {

int TurnOffUpsBattery(kit::ToolBoxState& state, char letter) {
    std::uint8_t message[kMessageBuffer];
    std::uint8_t length = static_cast<std::uint8_t>(UpsMessage(message));
    // Off the window's thread: a silent terminal must not freeze the window for the time-out.
    const int status = UpsStatus(ui::RunLineCall([&] { return Tarvex_DBG(&state.link, letter, message, &length); }));
    // Logged whatever the status is, so a failed attempt shows in the history too.
    kit::LogExchange(state.historyList, QStringLiteral("Turn off UPS battery...of ") + QLatin1Char(letter),
                     std::nullopt, status, kit::kHistoryCap);
    return status;
}

Kv450Window::Kv450Window(kit::ToolBoxState& state)
    : kit::ToolBoxWindow(state, {QStringLiteral("Config device..."), QStringLiteral("Turn off UPS battery")}) {}

void Kv450Window::runCommand(int i) {
    switch (i) {
        case 0: configDevice(); break;
        case 1: turnOffUpsBattery(); break;
        default: break;
    }
}

void Kv450Window::configDevice() {
    QString line;
    // A negative result means no line to act on, and the dialog is not opened.
    if (kit::GetListSelection(terminalList(), &line, true) < 0) return;
    DeviceSettings settings = InitialSettings();
    kit::DeviceDialog dialog(ConfigLayout(), settings.bytes, settings.currentOnly, this);
    if (dialog.exec() != ui::IdOk) return;
    kit::SendDeviceSettings(state(), line, settings.bytes, kSettingsLength, settings.currentOnly != 0);
}

void Kv450Window::turnOffUpsBattery() {
    QString line;
    if (kit::GetListSelection(terminalList(), &line, true) < 0 || line.isEmpty()) return;
    // The location's enable flags are not consulted: the selected terminal is asked directly.
    const int index = core::AddressIndexChecked(line.at(0).toLatin1());
    if (index < 0) return;
    TurnOffUpsBattery(state(), core::AddressLetter(index));
}

}  // namespace kv450
