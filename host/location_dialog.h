// Location, dialog 120: edits one location record. The modem settings and the TCP/IP settings
// share one place; ShowTypeControls shows the ones of the chosen connection type.
#pragma once

#include "core/config_block.h"
#include "ui/dialog.h"

namespace ui {
class LineList;
}

namespace host {

class LocationDialog : public ui::Dialog {
    Q_OBJECT
public:
    enum Id : int {
        kIdName = 3000,
        kIdAutoRate = 3001,
        kIdDirect = 3002,
        kIdModem = 3003,
        kIdTcpIp = 3004,
        kIdCallLabel = 3005,  // 3005..3008 labels, 3009..3012 edits
        kIdCall = 3009,
        kIdInit = 3010,
        kIdDial = 3011,
        kIdHangup = 3012,
        kIdIpLabel = 3013,    // 3013..3015 labels
        kIdIpAddress = 3016,
        kIdPort = 3017,
        kIdTimeout = 3018,
        kIdAddresses = 3019,
        kIdPath = 3020,
        kIdComm = 3021,
    };

    // Works on the record in place: OK stores the text fields, the type, "Auto Rate" and the
    // timeout; what the three sub-dialogs change is stored by them, whichever way this one ends.
    explicit LocationDialog(core::LocationRecord& record, QWidget* parent = nullptr);

    void command(int id) override;

    // Shows the controls of a connection type (the fields its description uses); a type without
    // a description changes nothing.
    void ShowTypeControls(int type);

    ui::LineList* timeoutList() const;

private:
    void build();
    void load();
    void onOk();
    // The type of the checked radio button, 0 when none is.
    int checkedType() const;
    QString text(int id) const;

    core::LocationRecord& record_;
};

}  // namespace host
