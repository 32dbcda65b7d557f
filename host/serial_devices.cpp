/*
 * Passes the window's calls on to the ops functions of the same names, turning QString arguments
 * into bytes and results back into QString; the work itself is done in ops.
 */
#include "serial_devices.h"

#include "ui/byte_text.h"

namespace host {

void SetSerialDeviceRoots(const QString& devRoot, const QString& sysRoot) {
    ops::SetSerialDeviceRoots(ui::ToBytes(devRoot), ui::ToBytes(sysRoot));
}

namespace {
// Keeps the order of the devices as found.
QList<SerialDevice> FromOps(const std::vector<ops::SerialDevice>& found) {
    QList<SerialDevice> out;
    for (const ops::SerialDevice& d : found) out.push_back({ui::FromBytes(d.path), ui::FromBytes(d.target)});
    return out;
}
}  // namespace

QList<SerialDevice> ListSerialDevices() { return FromOps(ops::ListSerialDevices()); }

QList<SerialDevice> ListSerialDevices(const QString& devRoot, const QString& sysRoot) {
    return FromOps(ops::ListSerialDevices(ui::ToBytes(devRoot), ui::ToBytes(sysRoot)));
}

std::vector<std::string> MapFileOrder(bool userMapNamesPort, bool libraryFolderWritable,
                                      const std::string& userMap, const std::string& libraryMap) {
    return ops::MapFileOrder(userMapNamesPort, libraryFolderWritable, userMap, libraryMap);
}

PortMapping MappingOfPort(int port) {
    const ops::PortMapping m = ops::MappingOfPort(port);
    // The values are matched to the fields of PortMapping by position; swapping the two flags
    // there would still compile.
    return {ui::FromBytes(m.device), m.fromUserMap, m.fromDefault};
}

std::string MapPort(int port, const QString& device) { return ops::MapPort(port, ui::ToBytes(device)); }

}  // namespace host
