#include "port_map.h"

#include <cctype>
#include <dlfcn.h>
#include <fstream>
#include <sstream>

namespace tarvex::link {

namespace {

std::string trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

bool equalsNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

std::string libraryFolder() {
    Dl_info info {};
    if (::dladdr(reinterpret_cast<const void*>(&libraryFolder), &info) == 0 || !info.dli_fname)
        return {};
    const std::string file = info.dli_fname;
    const size_t slash = file.rfind('/');
    if (slash == std::string::npos) return "./";
    return file.substr(0, slash + 1);
}

std::string portsFilePath() { return libraryFolder() + "TarvexDll.ini"; }

std::string devicePathFromPortsText(const std::string& iniText, int port) {
    if (port < 1 || port > kMaxPortNumber) return {};
    const std::string key = "COM" + std::to_string(port);
    std::istringstream in(iniText);
    std::string line;
    bool inPorts = false;
    std::string found;
    bool named = false;
    while (std::getline(in, line)) {
        line = trim(line);
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line.front() == '[') {
            const size_t close = line.find(']');
            inPorts = close != std::string::npos && equalsNoCase(trim(line.substr(1, close - 1)), "Ports");
            continue;
        }
        if (!inPorts) continue;
        const size_t eq = line.find('=');
        if (eq == std::string::npos || !equalsNoCase(trim(line.substr(0, eq)), key)) continue;
        std::string value = trim(line.substr(eq + 1));
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        found = value;  // the first line for a port counts, as with the platform's reader
        named = true;
        break;
    }
    if (!named) return "/dev/ttyS" + std::to_string(port - 1);
    if (found.empty() || found.front() != '/') return {};
    return found;
}

std::string devicePathForPort(int port) {
    std::ifstream f(portsFilePath());
    std::string text;
    if (f) {
        std::ostringstream ss;
        ss << f.rdbuf();
        text = ss.str();
    }
    return devicePathFromPortsText(text, port);
}

}  // namespace tarvex::link
