/*
 * Turns a port number into a device name by asking two ini texts in turn. deviceForPort() finds
 * and reads the files, then passes their texts to devicePathFromMaps(), which makes the decision
 * without touching a file. The other lookups are shorter ways into these two and drop the source
 * of the answer.
 */
#include "port_map.h"

#include "core/ini_file.h"
#include "core/platform.h"
#include "rfc2217_port.h"
#include "serial_port.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace tarvex::link {

std::string libraryPortsFilePath(const std::string& libraryFolder, const std::string& installedFolder,
                                 const std::string& systemMap) {
    if (!systemMap.empty() && !installedFolder.empty()) {
        std::error_code ec;
        // Compares the folders on disk, so a symbolic link or another spelling still matches. With
        // ec given, a missing folder yields false instead of an exception, and the file beside the
        // library is used.
        if (std::filesystem::equivalent(libraryFolder, installedFolder, ec)) return systemMap;
    }
    return libraryFolder + "TarvexDll.ini";
}

std::string portsFilePath() {
    const std::string folder = core::ModuleFolder(reinterpret_cast<const void*>(&portsFilePath));
#if defined(TARVEX_INSTALLED_LIBDIR) && defined(TARVEX_SYSTEM_PORT_MAP)
    return libraryPortsFilePath(folder, TARVEX_INSTALLED_LIBDIR, TARVEX_SYSTEM_PORT_MAP);
#else
    return libraryPortsFilePath(folder, {}, {});
#endif
}

std::string userPortsFilePath() {
    // The same folder the manager keeps its configuration in when its own folder is closed.
    const std::string base = core::UserConfigBase();
    if (base.empty()) return {};
    return base + "/TarvexApp/TarvexDll.ini";
}

std::string devicePathFromPortsText(const std::string& iniText, int port) {
    std::string device;
    devicePathFromMaps({}, iniText, port, device);
    return device;
}

PortSource devicePathFromMaps(const std::string& userText, const std::string& libraryText, int port,
                              std::string& device) {
    device.clear();
    if (port < 1 || port > kMaxPortNumber) return PortSource::Unusable;
    const std::string key = "COM" + std::to_string(port);
    PortSource source = PortSource::UserMap;
    auto named = core::FindIniValue(userText, "Ports", key);
    if (!named) {
        source = PortSource::LibraryMap;
        named = core::FindIniValue(libraryText, "Ports", key);
    }
    if (!named) {
        device = defaultDeviceForPort(port);
        return PortSource::SystemDefault;
    }
    std::string host, service;
    // The first entry found decides, even a bad one: with COM3=ttyUSB0 in the user's map on Linux,
    // the result is Unusable although the library's map may name COM3 properly. device was cleared
    // above and stays empty. host and service serve only to check the form.
    if (!isDeviceName(*named) && !parseRfc2217Name(*named, host, service)) return PortSource::Unusable;
    device = *named;
    return source;
}

PortSource deviceForPort(int port, std::string& device) {
    const std::string user = userPortsFilePath();
    return devicePathFromMaps(user.empty() ? std::string() : core::ReadIniText(user),
                              core::ReadIniText(portsFilePath()), port, device);
}

std::string devicePathForPort(int port) {
    std::string device;
    deviceForPort(port, device);
    return device;
}

}  // namespace tarvex::link
