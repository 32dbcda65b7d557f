// Dialog 103 "Modem": the text of one modem command, read from the settings file and written
// back when the user confirms it.
#pragma once

#include "ui/dialog.h"

#include <cstdint>
#include <string>

class QLineEdit;

namespace dial {

struct ModemCommandRequest {
    std::uint16_t command = 0;  // 4002 to 4014
    char text[256] = {};        // empty when the dialog opens; the confirmed text after OK
    std::string modulePath;     // the plug-in's file, which finds the settings file
};

enum ModemDialogId : int {
    kIdCommandGroup = 2001,
    kIdCommandEdit = 2002,
};

class ModemDialog : public ui::Dialog {
    Q_OBJECT
public:
    explicit ModemDialog(ModemCommandRequest& request, QWidget* parent = nullptr);
    void command(int id) override;

private:
    ModemCommandRequest& request_;
    QLineEdit* edit_;
};

// Runs the dialog modally; 1 after OK (the text is in the request and stored), else 2.
int RunModemDialog(ModemCommandRequest& request, QWidget* parent);

}  // namespace dial
