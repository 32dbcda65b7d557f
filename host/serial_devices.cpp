#include "serial_devices.h"

#include "core/config_file.h"
#include "core/ini_file.h"
#include "tarvex.h"
#include "ui/byte_text.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <filesystem>

namespace host {

namespace {

// A board port without a UART behind it (type 0 in the tty class) is a name only.
bool HasUart(const QString& sysRoot, const QString& name) {
    QFile type(sysRoot + QLatin1Char('/') + name + QStringLiteral("/type"));
    if (!type.open(QIODevice::ReadOnly)) return true;  // no word on it: offered
    return type.readAll().trimmed() != "0";
}

std::string PathOf(int user) {
    char path[1024] = {};
    return Tarvex_PortMapFile(nullptr, user, path, sizeof path) ? std::string(path) : std::string();
}

struct Roots {
    QString dev;
    QString sys;
};
Roots& rootsOverride() {
    static Roots roots;
    return roots;
}

}  // namespace

void SetSerialDeviceRoots(const QString& devRoot, const QString& sysRoot) { rootsOverride() = {devRoot, sysRoot}; }

QList<SerialDevice> ListSerialDevices() {
    const Roots& r = rootsOverride();
    if (r.dev.isEmpty()) return ListSerialDevices(QStringLiteral("/dev"), QStringLiteral("/sys/class/tty"));
    return ListSerialDevices(r.dev, r.sys);
}

QList<SerialDevice> ListSerialDevices(const QString& devRoot, const QString& sysRoot) {
    QList<SerialDevice> out;
    QDir byId(devRoot + QStringLiteral("/serial/by-id"));
    for (const QFileInfo& e : byId.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot, QDir::Name))
        out.push_back({e.absoluteFilePath(), e.isSymLink() ? e.canonicalFilePath() : QString()});

    static const QRegularExpression kName(QStringLiteral("^tty(S|USB|ACM)(\\d+)$"));
    struct Found {
        int kind;
        int number;
        QString name;
    };
    std::vector<Found> found;
    QDir dev(devRoot);
    for (const QString& name : dev.entryList({QStringLiteral("tty*")}, QDir::System | QDir::Files)) {
        const QRegularExpressionMatch m = kName.match(name);
        if (!m.hasMatch()) continue;
        const QString kind = m.captured(1);
        if (kind == QLatin1String("S") && !HasUart(sysRoot, name)) continue;
        found.push_back({kind == QLatin1String("S") ? 0 : kind == QLatin1String("USB") ? 1 : 2,
                         m.captured(2).toInt(), name});
    }
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        return a.kind != b.kind ? a.kind < b.kind : a.number < b.number;
    });
    for (const Found& f : found) out.push_back({dev.absoluteFilePath(f.name), QString()});
    return out;
}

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
    m.device = ui::FromBytes(device);
    m.fromUserMap = source == TARVEX_PORT_USER_MAP;
    m.fromDefault = source == TARVEX_PORT_DEFAULT;
    return m;
}

std::string MapPort(int port, const QString& device) {
    const std::string user = PathOf(1);
    const std::string library = PathOf(0);
    const std::string key = "COM" + std::to_string(port);
    const std::string value = ui::ToBytes(device);
    // The same rule as the configuration's: an installed copy below /usr never writes there.
    const bool writable = !library.empty() && core::FolderWritable(library);
    for (const std::string& path : MapFileOrder(MappingOfPort(port).fromUserMap, writable, user, library)) {
        std::error_code ec;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
        if (core::WriteIniString(path, "Ports", key, value)) return path;
    }
    return {};
}

}  // namespace host
