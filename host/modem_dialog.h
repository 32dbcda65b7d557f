// "Modem...", dialog 126: dials (connect) or hangs up (disconnect, Exit) the modem of a location
// and shows the modem's dialogue while it runs. Ends with OK when the modem calls succeeded.
#pragma once

#include "core/config_block.h"
#include "tarvex.h"
#include "ui/dialog.h"

namespace host {

// Pauses around the modem calls, in ms (their time-outs are the steps' own).
struct ModemPauses {
    int startMs = 500;   // the window is painted before the modem is spoken to
    int doneMs = 2000;   // the modem's last answer stays readable
};

class ModemDialog : public ui::Dialog {
    Q_OBJECT
public:
    enum class Mode { Dial, HangUp };
    enum Id : int { kIdDialogue = 3000, kCmdStart = 3001 };

    using Pauses = ModemPauses;

    ModemDialog(Mode mode, TarvexContext& link, const core::LocationRecord& location,
                QWidget* parent = nullptr, Pauses pauses = {});

    void command(int id) override;

protected:
    void firstPaint() override;

private:
    void run();

    Mode mode_;
    TarvexContext& link_;
    const core::LocationRecord& location_;
    Pauses pauses_;
    bool started_ = false;
};

// Runs dialog 126 over owner: 1 OK, 2 Cancel.
int RunModemDialog(QWidget* owner, ModemDialog::Mode mode, TarvexContext& link,
                   const core::LocationRecord& location, ModemDialog::Pauses pauses = {});

}  // namespace host
