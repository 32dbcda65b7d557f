// "Reset...", dialog 107: reset the current terminal or every terminal of the location.
#pragma once

#include "ui/dialog.h"

namespace host {

class ResetDialog : public ui::Dialog {
    Q_OBJECT
public:
    enum Id : int { kIdCurrent = 2000, kIdAll = 2001 };

    // currentOnly: checks "Current" when set, else "All"; OK writes the choice back.
    ResetDialog(QWidget* parent, bool& currentOnly);

    void command(int id) override;

private:
    bool& currentOnly_;
};

// Opens dialog 107 on the flag; 1 (OK) with the flag set for "Current", cleared for "All".
int ResetChoice(QWidget* parent, bool& currentOnly);

}  // namespace host
