// "Com Port Device": maps one COM number to a serial device present on this machine. Opened
// from the communication settings; OK writes the entry into the port map the link library
// reads first (see serial_devices.h).
#pragma once

#include "serial_devices.h"
#include "ui/dialog.h"

namespace ui {
class LineList;
}

namespace host {

class PortDeviceDialog : public ui::Dialog {
    Q_OBJECT
public:
    enum Id : int { kIdNow = 3000, kIdDevices = 3001 };

    // devices: what ListSerialDevices found (given, so that a test can offer its own).
    PortDeviceDialog(int port, const QList<SerialDevice>& devices, QWidget* parent = nullptr);

    void command(int id) override;

    ui::LineList* devices() const;
    // The map file written by OK, empty until then.
    const std::string& written() const { return written_; }

private:
    void showNow();

    int port_;
    QList<SerialDevice> found_;
    std::string written_;
};

// The text of a device in the list: the path, and for a stable name what it stands for now.
QString DeviceLine(const SerialDevice& d);

}  // namespace host
