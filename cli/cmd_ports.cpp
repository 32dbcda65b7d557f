// tarvex ports and port-map: the serial devices the window's "Device..." offers, and the link
// library's map from COM numbers to devices, shown and set as that dialog sets it.
#include "commands.h"

#include "core/location_rules.h"
#include "core/safe_text.h"
#include "ops/serial_devices.h"

#include <CLI/CLI.hpp>

#include <memory>

namespace cli {

namespace {

using nlohmann::json;

// The escaped path goes into the text line, while the JSON object keeps the path as it was listed.
// Finding no device is still a success: the note is verbose only and the exit code stays kExitOk.
int Ports(Report& report) {
    const std::vector<ops::SerialDevice> devices = ops::ListSerialDevices();
    if (devices.empty()) report.verbose("no serial devices found");
    for (const ops::SerialDevice& d : devices) {
        json o{{"type", "device"}, {"path", d.path}};
        if (!d.target.empty()) o["target"] = d.target;
        report.result(core::EscapeName(d.path) + (d.target.empty() ? "" : "\t(now " + core::EscapeName(d.target) + ")"), o);
    }
    return kExitOk;
}

// "COM3", "com3" or "3": 1..128, else 0.
int PortNumber(std::string text) {
    // The prefix is cut only when something follows it, so a bare "COM" keeps its letters and
    // fails the digit test below. Mixed case such as "Com3" fails there too.
    if (text.size() > 3 && (text.compare(0, 3, "COM") == 0 || text.compare(0, 3, "com") == 0)) text = text.substr(3);
    // With one to three digits left, std::stoi can neither throw nor overflow: "COM007" gives 7,
    // but "COM0007" leaves four digits and gives 0.
    if (text.empty() || text.size() > 3 || text.find_first_not_of("0123456789") != std::string::npos) return 0;
    const int n = std::stoi(text);
    return n >= 1 && n <= core::kMaxComPort ? n : 0;
}

void ShowMapping(Report& report, int port, const ops::PortMapping& m) {
    // The user map is tested first, so it names the source even if both flags are set.
    const char* source = m.fromUserMap ? "user map" : m.fromDefault ? "system default" : "library map";
    json o{{"type", "port"}, {"port", "COM" + std::to_string(port)}, {"device", m.device}, {"source", source}};
    // An empty device gets a placeholder in the text line only; in the JSON it stays an empty
    // string.
    report.result("COM" + std::to_string(port) + "\t" + (m.device.empty() ? std::string("(no usable device)")
                                                                          : core::EscapeName(m.device)) +
                      "\t" + source,
                  o);
}

struct MapArgs {
    std::string port, device;
};

// The arguments choose the action: none lists the ports, a port alone shows its mapping, and a
// port with a device writes the map.
int PortMap(Report& report, const MapArgs& a) {
    if (a.port.empty()) {
        // What a map names, and the system's own names of the ports no map names but whose
        // device is there.
        for (int port = 1; port <= core::kMaxComPort; ++port) {
            const ops::PortMapping m = ops::MappingOfPort(port);
            // A system default is listed only for COM1 to COM4 and only with a device. A mapping
            // from either map is listed even when its device is empty, so an unusable entry shows.
            if (!m.fromDefault || (!m.device.empty() && port <= 4)) ShowMapping(report, port, m);
        }
        return kExitOk;
    }
    const int port = PortNumber(a.port);
    if (!port) return report.fail(kExitUsage, "", '\0', "bad port '" + a.port + "' (COM1 to COM128)");
    if (a.device.empty()) {
        ShowMapping(report, port, ops::MappingOfPort(port));
        return kExitOk;
    }
    // MapPort returns where the mapping was written, and an empty string means failure.
    const std::string written = ops::MapPort(port, a.device);
    if (written.empty()) return report.fail(kExitLocalFile, "", '\0', "The port map could not be written.");
    report.result("COM" + std::to_string(port) + "\t" + core::EscapeName(a.device) + "\t(in " + written + ")",
                  json{{"type", "port"}, {"port", "COM" + std::to_string(port)}, {"device", a.device}, {"map", written}});
    return kExitOk;
}

}  // namespace

void AddPortCommands(CLI::App& app, Commands& commands) {
    CLI::App* ports = app.add_subcommand("ports", "The serial devices of this computer, with their stable by-id names");
    Command p;
    p.app = ports;
    p.mayCreateConfiguration = true;
    p.run = [](Report& r, Configuration&) { return Ports(r); };
    commands.push_back(std::move(p));

    // The parser fills these strings after this function has returned, so they live on the heap.
    // The copy of the pointer in m.run keeps them alive, which means commands must outlast both
    // the parse and the run.
    auto a = std::make_shared<MapArgs>();
    CLI::App* map = app.add_subcommand("port-map", "Show the port map, or map COMn to a device");
    map->add_option("port", a->port, "COMn (1 to 128)");
    map->add_option("device", a->device, "The device COMn opens, e.g. /dev/serial/by-id/...");
    Command m;
    m.app = map;
    m.mayCreateConfiguration = true;
    m.run = [a](Report& r, Configuration&) { return PortMap(r, *a); };
    commands.push_back(std::move(m));
}

}  // namespace cli
