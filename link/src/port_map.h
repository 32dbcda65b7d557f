// Which device a port number names. COMn is looked up in the [Ports] section of TarvexDll.ini
// beside the library ("COM3=/dev/ttyUSB0"); a port the file does not name is the system's own
// COMn (/dev/ttyS<n-1> on Linux, \\.\COMn on Windows).
#pragma once

#include <string>

namespace tarvex::link {

constexpr int kMaxPortNumber = 128;

std::string portsFilePath();

// The device of COM`port` according to the text of a ports file (may be empty). Empty when the
// file names the port with something that is not a device name of this system (on Linux: not
// an absolute path), so that a mistyped entry refuses the line instead of opening another port.
std::string devicePathFromPortsText(const std::string& iniText, int port);

// Reads the ports file beside the library (each time: an edit applies to the next open).
std::string devicePathForPort(int port);

}  // namespace tarvex::link
