// Which device a port number names. COMn is looked up in the [Ports] section of TarvexDll.ini
// ("COM3=/dev/ttyUSB0"): first in the user's own map (in the user's configuration folder, where
// an installed copy's user can write), then in the library's map; a port neither names is the
// system's own COMn (/dev/ttyS<n-1> on Linux, \\.\COMn on Windows). The library's map is the
// system's configuration file (/etc/tarvex/TarvexDll.ini) when the library runs from the folder
// it was installed into, and the file beside the library anywhere else (a build tree, a copy,
// Windows), so a package's map belongs to the administrator and goes with a purge. An entry
// "COM5=rfc2217://HOST:PORT" makes COM5 a port of a network terminal server (rfc2217_port.h).
#pragma once

#include <string>

namespace tarvex::link {

constexpr int kMaxPortNumber = 128;

// The library's map, and the user's map (empty when no home folder is known).
std::string portsFilePath();
// The library's map for a library in libraryFolder (ending in '/'): systemMap when that folder
// is installedFolder, otherwise TarvexDll.ini in libraryFolder. Empty names turn the rule off.
std::string libraryPortsFilePath(const std::string& libraryFolder, const std::string& installedFolder,
                                 const std::string& systemMap);
std::string userPortsFilePath();

// The device of COM`port` according to the text of a ports file (may be empty). Empty when the
// file names the port with something that is not a device name of this system (on Linux: not
// an absolute path), so that a mistyped entry refuses the line instead of opening another port.
std::string devicePathFromPortsText(const std::string& iniText, int port);

// Where a port's device came from (the numbers of Tarvex_PortDevice).
enum class PortSource { Unusable = 0, UserMap = 1, LibraryMap = 2, SystemDefault = 3 };

// The device of COM`port` by the user's map text first, then the library's; device empty when
// the entry that counts is unusable or the port is out of range.
PortSource devicePathFromMaps(const std::string& userText, const std::string& libraryText, int port,
                              std::string& device);

// Reads both maps (each time: an edit applies to the next open).
std::string devicePathForPort(int port);
PortSource deviceForPort(int port, std::string& device);

}  // namespace tarvex::link
