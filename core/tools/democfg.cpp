// tarvex-democfg CFG [PORT]: gives a configuration that holds no location the demo line of the
// simulator ("Demo line", TCP/IP 127.0.0.1:3001 or the port given, addresses A to E, local
// directory ~/TarvexDemo/). A configuration that already has a location is left alone.
#include "core/config_block.h"
#include "core/config_file.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace {
const char kUsage[] =
    "usage: tarvex-democfg FILE.cfg [PORT]\n"
    "  Writes the location \"Demo line\" (TCP/IP 127.0.0.1, port PORT or 3001, addresses A to E)\n"
    "  into FILE.cfg when it holds no location yet; a configuration with a location is left alone.\n";

// A TCP port as the location keeps it: 1 to 65535 in decimal digits.
bool PortText(const std::string& s) {
    if (s.empty() || s.size() > 5 || s.find_first_not_of("0123456789") != std::string::npos) return false;
    const long v = std::stol(s);
    return v >= 1 && v <= 65535;
}
}  // namespace

int main(int argc, char** argv) {
    const std::string first = argc > 1 ? argv[1] : "";
    if (argc == 2 && (first == "--help" || first == "-h")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // A name that starts with "-" is an option we do not know, never a file to write.
    const bool option = first.size() > 1 && first[0] == '-';
    if (argc < 2 || argc > 3 || option || (argc == 3 && !PortText(argv[2]))) {
        if (option)
            std::fprintf(stderr, "tarvex-democfg: unknown option %s\n", first.c_str());
        else if (argc == 3)
            std::fprintf(stderr, "tarvex-democfg: PORT must be a number from 1 to 65535\n");
        std::fputs(kUsage, stderr);
        return 2;
    }
    const std::string path = first;
    const std::string port = argc == 3 ? argv[2] : "3001";
    core::ConfigBlock block;
    core::ReadConfiguration(block, path);
    for (const auto& r : block.locations) {
        if (!core::FieldText(r.name).empty()) return 0;
    }

    const char sep = static_cast<char>(std::filesystem::path::preferred_separator);
    const std::string dir = core::DefaultDirectory() + "TarvexDemo" + sep;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);

    const int i = core::NewLocation(block, dir);
    core::LocationRecord& r = block.locations[i];
    core::SetFieldText(r.name, "Demo line");
    r.type = core::kTypeTcpIp;
    core::SetFieldText(r.ipAddress, "127.0.0.1");
    core::SetFieldText(r.port, port);
    for (int a = 0; a < 5; ++a) r.addressFlags[a] = 1;
    block.currentIndex = i;
    if (!core::WriteConfiguration(block, path)) {
        std::fprintf(stderr, "tarvex-democfg: cannot write %s\n", path.c_str());
        return 1;
    }
    std::printf("demo: location \"Demo line\" (TCP/IP 127.0.0.1:%s, addresses A-E, %s) written to %s\n",
                port.c_str(), dir.c_str(), path.c_str());
    return 0;
}
