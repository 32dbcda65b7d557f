/*
 * Runs the KV480 window's single command: pick a line, edit fresh initial settings in a dialog,
 * and send them on OK.
 */
#include "kv480_window.h"

#include "kit/device_dialog.h"
#include "kit/list_kit.h"
#include "kit/toolbox_state.h"
#include "kv480_record.h"

namespace kv480 {

Kv480Window::Kv480Window(kit::ToolBoxState& state)
    : kit::ToolBoxWindow(state, {QStringLiteral("Config device...")}) {}

void Kv480Window::runCommand(int i) {
    if (i != 0) return;
    QString line;
    if (kit::GetListSelection(terminalList(), &line, true) < 0) return;
    // Each run starts from the initial settings; choices from an earlier run are not kept.
    DeviceSettings settings = InitialSettings();
    kit::DeviceDialog dialog(ConfigLayout(), settings.bytes, settings.currentOnly, this);
    if (dialog.exec() != ui::IdOk) return;
    kit::SendDeviceSettings(state(), line, settings.bytes, kSettingsLength, settings.currentOnly != 0);
}

}  // namespace kv480
