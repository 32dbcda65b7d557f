// The serial devices present on this machine, for mapping a COM number to one: the ports of the
// board (/dev/ttyS*, only those with a UART behind them), USB adapters (/dev/ttyUSB*, ttyACM*)
// and the stable names the system gives USB adapters (/dev/serial/by-id/*), which stay the same
// whichever socket the adapter is plugged into. The window's "Device..." and `tarvex ports`
// list the same; the port map is the link library's (TarvexDll.ini, [Ports]).
#pragma once

#include <string>
#include <vector>

namespace ops {

struct SerialDevice {
    std::string path;    // what a port map entry names
    std::string target;  // for a stable name: the device it stands for now; else empty
};

// Stable names first (sorted), then the devices (sorted by kind, then by number), found below
// devRoot ("/dev") and sysRoot ("/sys/class/tty").
std::vector<SerialDevice> ListSerialDevices(const std::string& devRoot, const std::string& sysRoot);
// The same below the system's folders, or those a test set (empty: back to the system's).
std::vector<SerialDevice> ListSerialDevices();
void SetSerialDeviceRoots(const std::string& devRoot, const std::string& sysRoot);

// The device COMport opens now (the link library's word), and whether the user's map names it.
struct PortMapping {
    std::string device;  // empty when the entry that counts names no device
    bool fromUserMap = false;
    bool fromDefault = false;
};
PortMapping MappingOfPort(int port);

// Maps COMport to device where the library reads it first: the user's map when it names the
// port already or the library's folder cannot be written, else the map beside the library.
// The path written, empty when neither could be written.
std::string MapPort(int port, const std::string& device);

// The files MapPort tries, in order (empty paths left out).
std::vector<std::string> MapFileOrder(bool userMapNamesPort, bool libraryFolderWritable,
                                      const std::string& userMap, const std::string& libraryMap);

}  // namespace ops
