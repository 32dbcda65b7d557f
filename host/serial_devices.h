// The serial devices and the port map of ops/serial_devices.h, in the window's strings (the
// bytes of a path kept as ui::FromBytes keeps them).
#pragma once

#include <QList>
#include <QString>

#include "ops/serial_devices.h"

#include <string>
#include <vector>

namespace host {

struct SerialDevice {
    QString path;    // what a port map entry names
    QString target;  // for a stable name: the device it stands for now; else empty
};

// Stable names first (sorted), then the devices (sorted by kind, then by number), found below
// devRoot ("/dev") and sysRoot ("/sys/class/tty").
QList<SerialDevice> ListSerialDevices(const QString& devRoot, const QString& sysRoot);
// The same below the system's folders, or those a test set (empty: back to the system's).
QList<SerialDevice> ListSerialDevices();
void SetSerialDeviceRoots(const QString& devRoot, const QString& sysRoot);

// The device COMport opens now (the link library's word), and whether the user's map names it.
struct PortMapping {
    QString device;  // empty when the entry that counts names no device
    bool fromUserMap = false;
    bool fromDefault = false;
};
PortMapping MappingOfPort(int port);

// Maps COMport to device where the library reads it first: the user's map when it names the
// port already or the library's folder cannot be written, else the map beside the library.
// The path written, empty when neither could be written.
std::string MapPort(int port, const QString& device);

// The files MapPort tries, in order (empty paths left out).
std::vector<std::string> MapFileOrder(bool userMapNamesPort, bool libraryFolderWritable,
                                      const std::string& userMap, const std::string& libraryMap);

}  // namespace host
