/*
 * Lists the serial devices on offer and records which device a COM port stands for. The list
 * starts with the by-id entries, each link with the device it resolves to, followed by the plain
 * tty names. To map a port, the code first finds out which map names it now, derives an order of
 * files from that, and writes to the first file that takes the entry. The folders searched can be
 * replaced through one static shared by the whole process, which has no lock.
 */
#include "ops/serial_devices.h"

#include "core/config_file.h"
#include "core/ini_file.h"
#include "tarvex.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <system_error>

namespace fs = std::filesystem;

namespace ops {

namespace {

// A board port without a UART behind it (type 0 in the tty class) is a name only.
bool HasUart(const std::string& sysRoot, const std::string& name) {
    std::ifstream type(sysRoot + "/" + name + "/type");
    if (!type) return true;  // no word on it: offered
    std::string value;
    type >> value;
    return value != "0";
}

// MapPort passes 1 for the user's map and 0 for the library's. An empty string means that no path
// was given.
std::string PathOf(int user) {
    char path[1024] = {};
    return Tarvex_PortMapFile(nullptr, user, path, sizeof path) ? std::string(path) : std::string();
}

struct Roots {
    std::string dev;
    std::string sys;
};
// A static inside the function is built at first use, so the roots can be set even while other
// statics are being initialised.
Roots& rootsOverride() {
    static Roots roots;
    return roots;
}

}  // namespace

// An empty devRoot brings the system folders back, and sysRoot is then ignored.
void SetSerialDeviceRoots(const std::string& devRoot, const std::string& sysRoot) { rootsOverride() = {devRoot, sysRoot}; }

std::vector<SerialDevice> ListSerialDevices() {
    const Roots& r = rootsOverride();
    if (r.dev.empty()) return ListSerialDevices("/dev", "/sys/class/tty");
    return ListSerialDevices(r.dev, r.sys);
}

std::vector<SerialDevice> ListSerialDevices(const std::string& devRoot, const std::string& sysRoot) {
    std::vector<SerialDevice> out;
    std::error_code ec;
    const fs::path dev = fs::absolute(devRoot, ec).lexically_normal();
    // With ec, a folder that cannot be opened gives an end iterator instead of an exception, so a
    // system without by-id entries still gets the tty names below.
    for (const fs::directory_entry& e : fs::directory_iterator(dev / "serial" / "by-id", ec)) {
        std::error_code ignored;
        if (e.is_directory(ignored)) continue;
        std::string target;
        if (e.is_symlink(ignored)) {
            // A link that no longer resolves stays in the list with an empty target.
            const fs::path t = fs::canonical(e.path(), ignored);
            if (!ignored) target = t.string();
        }
        out.push_back({e.path().string(), target});
    }
    // Directory order is unspecified. Sorting here, before the tty names are appended, keeps the
    // by-id entries as a group at the front.
    std::sort(out.begin(), out.end(), [](const SerialDevice& a, const SerialDevice& b) { return a.path < b.path; });

    static const std::regex kName("^tty(S|USB|ACM)([0-9]+)$");
    struct Found {
        int kind;
        long number;
        std::string name;
    };
    std::vector<Found> found;
    for (const fs::directory_entry& e : fs::directory_iterator(dev, ec)) {
        std::error_code ignored;
        const std::string name = e.path().filename().string();
        std::smatch m;
        if (e.is_directory(ignored) || !std::regex_match(name, m, kName)) continue;
        const std::string kind = m[1].str();
        if (kind == "S" && !HasUart(sysRoot, name)) continue;
        // Ranks S before USB before ACM and keeps the number as a number, so that ttyS2 sorts
        // before ttyS10, which a text comparison would reverse.
        found.push_back({kind == "S" ? 0 : kind == "USB" ? 1 : 2, std::stol(m[2].str()), name});
    }
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        return a.kind != b.kind ? a.kind < b.kind : a.number < b.number;
    });
    for (const Found& f : found) out.push_back({(dev / f.name).string(), std::string()});
    return out;
}

// With both paths known and the library folder writable, a port the user's map does not name gives
// the library's map, then the user's. A port it does name gives the user's map alone.
std::vector<std::string> MapFileOrder(bool userMapNamesPort, bool libraryFolderWritable,
                                      const std::string& userMap, const std::string& libraryMap) {
    // An entry of the user's map hides the library's: the change goes where it is read.
    std::vector<std::string> order;
    if (!userMapNamesPort && libraryFolderWritable && !libraryMap.empty()) order.push_back(libraryMap);
    if (!userMap.empty()) order.push_back(userMap);
    return order;
}

PortMapping MappingOfPort(int port) {
    char device[1024] = {};
    const int source = Tarvex_PortDevice(nullptr, port, device, sizeof device);
    PortMapping m;
    // The buffer starts zeroed, so the device is empty if the call writes nothing. A source other
    // than the two tested below leaves both flags false.
    m.device = device;
    m.fromUserMap = source == TARVEX_PORT_USER_MAP;
    m.fromDefault = source == TARVEX_PORT_DEFAULT;
    return m;
}

// Returns the path of the file that was written, or an empty string when none took the entry. A
// failed write moves on to the next file in the order.
std::string MapPort(int port, const std::string& device) {
    const std::string user = PathOf(1);
    const std::string library = PathOf(0);
    const std::string key = "COM" + std::to_string(port);
    // The same rule as the configuration's: an installed copy below /usr never writes there.
    const bool writable = !library.empty() && core::FolderWritable(library);
    for (const std::string& path : MapFileOrder(MappingOfPort(port).fromUserMap, writable, user, library)) {
        std::error_code ec;
        // The error is not examined: a folder that could not be made is left to show in the result
        // of the write.
        fs::create_directories(fs::path(path).parent_path(), ec);
        if (core::WriteIniString(path, "Ports", key, device)) return path;
    }
    return {};
}

}  // namespace ops
