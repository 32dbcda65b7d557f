/*
 * Gives the plug-ins their shared list drawing, history logging and the sending of a settings
 * record to the terminals. The logging and drawing functions forward to the ui library;
 * SendDeviceSettings() makes one line call per enabled address and logs each outcome through
 * LogExchange().
 */
#include "kit/list_kit.h"
#include "ui/line_call.h"

#include "core/address.h"
#include "core/config_block.h"
#include "kit/toolbox_state.h"
#include "tarvex.h"
#include "ui/dialog.h"

#include <QPushButton>

namespace kit {

void LogExchange(ui::LineList* history, const std::optional<QString>& sent,
                 const std::optional<QString>& received, int status, int cap) {
    // Only the low byte of the status is passed on, so -1 becomes 255.
    ui::LogExchange(history, sent, received, status & 0xFF, cap);
}

void DrawTerminalLine(QPainter& p, const ui::LineDrawItem& item) {
    ui::DrawTerminalLine(p, item, ui::TerminalColumns{});
}

void DrawCommandLine(QPainter& p, const ui::LineDrawItem& item) {
    ui::drawCommandLine(p, item);
}

void RestoreDefaultButton(ui::Dialog* dialog) {
    if (!dialog) return;
    // Button 2002 gives up the default role before OK takes it and the focus, so Enter means OK
    // again.
    if (auto* def = dialog->controlAs<QPushButton>(2002)) def->setDefault(false);
    if (auto* ok = dialog->controlAs<QPushButton>(ui::IdOk)) {
        ok->setDefault(true);
        ok->setFocus();
    }
}

void SendDeviceSettings(ToolBoxState& state, const QString& selectedLine, const std::uint8_t* record,
                        std::uint8_t length, bool currentOnly) {
    int first = 0;
    int last = core::kAddressCount - 1;
    if (currentOnly) {
        // The address letter is the first character of the selected line; when it gives no index,
        // nothing is sent or logged.
        const char c = selectedLine.isEmpty() ? '\0' : selectedLine.at(0).toLatin1();
        const int i = core::AddressIndexChecked(c);
        if (i < 0) return;
        first = last = i;
    }
    for (int i = first; i <= last; ++i) {
        // A disabled address is skipped without a history line, even when it is the selected one.
        if (!core::AddressEnabled(state.location, i)) continue;
        const char letter = core::AddressLetter(i);
        const int status = ui::RunLineCall([&] {
            const int answer = Tarvex_ESC_V(&state.link, letter, record, length);
            // Only TARVEX_YES is acknowledged, and the result then becomes TARVEX_ACK; other
            // answers are returned as they came.
            if (answer != TARVEX_YES) return answer;
            Tarvex_ACK(&state.link, letter);  // the plug-ins make no pause after it
            return int(TARVEX_ACK);
        });
        kit::LogExchange(state.historyList, QStringLiteral("Config device... of ") + QLatin1Char(letter),
                    std::nullopt, status, kHistoryCap);
    }
}

}  // namespace kit
