#include "port_map.h"

#include "core/ini_file.h"
#include "core/platform.h"
#include "serial_port.h"

namespace tarvex::link {

std::string portsFilePath() {
    return core::ModuleFolder(reinterpret_cast<const void*>(&portsFilePath)) + "TarvexDll.ini";
}

std::string devicePathFromPortsText(const std::string& iniText, int port) {
    if (port < 1 || port > kMaxPortNumber) return {};
    const auto named = core::FindIniValue(iniText, "Ports", "COM" + std::to_string(port));
    if (!named) return defaultDeviceForPort(port);
    if (!isDeviceName(*named)) return {};
    return *named;
}

std::string devicePathForPort(int port) { return devicePathFromPortsText(core::ReadIniText(portsFilePath()), port); }

}  // namespace tarvex::link
