/*
 * Runs the two commands of a KV410 window: each takes the line picked in the terminal list, lets a
 * dialog fill in the data, and sends it only when the dialog ends with OK. Device settings go out
 * through the kit, while a record structure is turned into a message here, sent off the window's
 * thread and logged with its status. An acknowledged structure is followed by a reset of the same
 * terminal.
 */
#include "kv410_window.h"

#include "config_dialog.h"
#include "kit/list_kit.h"
#include "kit/toolbox_state.h"
#include "structure_dialog.h"
#include "tarvex.h"
#include "ui/line_call.h"

namespace kv410 {

int SendRecordStructure(kit::ToolBoxState& state, char letter, const RecordStructure& structure) {
    std::uint8_t message[kMessageBuffer];
    // The length is held in one byte, so a message must stay within 255 bytes.
    std::uint8_t length = static_cast<std::uint8_t>(StructureMessage(structure, message));
    // Off the window's thread: a silent terminal must not freeze the window for the time-out.
    const int status = StructureStatus(ui::RunLineCall([&] { return Tarvex_DBG(&state.link, letter, message, &length); }));
    kit::LogExchange(state.historyList, QStringLiteral("Define Record Structure... of ") + QLatin1Char(letter),
                     std::nullopt, status, kit::kHistoryCap);
    // The terminal takes a new structure only after a reset; its answer tells nothing more.
    if (status == TARVEX_ACK) ui::RunLineCall([&] { Tarvex_ESC_A(&state.link, letter); });
    return status;
}

Kv410Window::Kv410Window(kit::ToolBoxState& state)
    : kit::ToolBoxWindow(state, {QStringLiteral("Config device..."), QStringLiteral("Define Record Structure...")}) {}

void Kv410Window::runCommand(int i) {
    switch (i) {
        // The case numbers follow the order of the captions given to the constructor.
        case 0: configDevice(); break;
        case 1: defineRecordStructure(); break;
        default: break;
    }
}

void Kv410Window::configDevice() {
    QString line;
    if (kit::GetListSelection(terminalList(), &line, true) < 0) return;
    DeviceSettings settings = InitialSettings();
    ConfigDialog dialog(settings, this);
    if (dialog.exec() != ui::IdOk) return;
    kit::SendDeviceSettings(state(), line, settings.bytes, kSettingsLength, settings.currentOnly != 0);
}

void Kv410Window::defineRecordStructure() {
    QString line;
    // The line's first character is used as the terminal's letter, so an empty line must stop
    // here.
    if (kit::GetListSelection(terminalList(), &line, true) < 0 || line.isEmpty()) return;
    RecordStructure structure;
    SetDefaults(structure);
    StructureDialog dialog(structure, this);
    if (dialog.exec() != ui::IdOk) return;
    SendRecordStructure(state(), line.at(0).toLatin1(), structure);
}

}  // namespace kv410
