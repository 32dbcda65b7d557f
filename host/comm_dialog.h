// Communication settings, dialog 121: baud rate, stop bits, parity and serial port of a location.
#pragma once

#include "core/config_block.h"
#include "ui/dialog.h"

class QButtonGroup;
class QComboBox;

namespace host {

class CommDialog : public ui::Dialog {
    Q_OBJECT
public:
    enum Id : int {
        kIdBaud = 3000,
        kIdOneStop = 3001,
        kIdTwoStops = 3002,
        kIdNoParity = 3003,
        kIdOddParity = 3004,
        kIdEvenParity = 3005,
        kIdPort = 3006,
        kIdPortDevice = 3007,  // the device the chosen port maps to
        kIdMapPort = 3008,     // "Device...": map the chosen port to a serial device
        kIdDefault = 2002,
    };

    // Works on the record's communication parameters: OK stores the baud code, stop bits,
    // parity and port; the terminal parameter characters are never touched.
    explicit CommDialog(core::CommParams& comm, QWidget* parent = nullptr);

    void command(int id) override;

    // The device each port number maps to, as shown beside it (item data of the port list).
    static constexpr int kDeviceRole = Qt::UserRole + 1;

private:
    void readPortDevices();  // every port's device, from the maps
    void showPortDevice();   // the chosen port's, in the label

    core::CommParams& comm_;
    QComboBox* baud_ = nullptr;
    QComboBox* port_ = nullptr;
    QButtonGroup* stops_ = nullptr;
    QButtonGroup* parity_ = nullptr;
};

}  // namespace host
