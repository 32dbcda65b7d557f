// The list kit of the plug-ins. The routines the host has too are the host's own (ui/); the
// names here are the ones the plug-ins use.
#pragma once

#include "ui/exchange_lines.h"
#include "ui/history_list.h"
#include "ui/line_list.h"
#include "ui/list_routines.h"
#include "ui/window_routines.h"

#include <cstdint>
#include <optional>

class QWidget;

namespace ui {
class Dialog;
}

namespace kit {

struct ToolBoxState;

inline constexpr int kHistoryCap = 1024;

using ui::AddListLine;
using ui::CentreInWorkArea;
using ui::FitListItemHeight;
using ui::GetListSelection;

// The host's History recording with the list and the cap given; only the low 8 bits of status
// count (257 records "<OK>", 0 and 10 record nothing).
void LogExchange(ui::LineList* history, const std::optional<QString>& sent,
                 const std::optional<QString>& received, int status, int cap);

// The drawing of the Tool Box lists: terminal lines in the fixed 127/190 columns, Command lines
// as the host draws them.
void DrawTerminalLine(QPainter& p, const ui::LineDrawItem& item);
void DrawCommandLine(QPainter& p, const ui::LineDrawItem& item);

// After "Default" in a device dialog: button 2002 loses the default look, OK (1) gets it and
// the focus.
void RestoreDefaultButton(ui::Dialog* dialog);

// "Config device...": sends the settings record with Tarvex_ESC_V to the address of the
// selected terminal line (currentOnly) or to every address, each only when the location enables
// it, in address order; a "<YES>" is acknowledged and recorded as "<ACK>". Each send records
// "Config device... of X" and its status in the History.
void SendDeviceSettings(ToolBoxState& state, const QString& selectedLine, const std::uint8_t* record,
                        std::uint8_t length, bool currentOnly);

}  // namespace kit
