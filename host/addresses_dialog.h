// Addresses, dialog 122 ("Addr..."): which of the 32 terminal addresses a location uses.
#pragma once

#include "ui/dialog.h"

#include "core/config_block.h"

namespace host {

class AddressesDialog : public ui::Dialog {
    Q_OBJECT
public:
    enum Id : int { kIdList = 3000, kIdAll = 3001, kIdClear = 3002 };

    // Works on the record's 32 address flags; OK stores 1 for each selected line, 0 for the rest.
    explicit AddressesDialog(core::Int32LE (&flags)[32], QWidget* parent = nullptr);

    void command(int id) override;

private:
    core::Int32LE (&flags_)[32];
};

}  // namespace host
