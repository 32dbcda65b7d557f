// tarvex-democfg CFG: gives a configuration that holds no location the demo line of the
// simulator ("Demo line", TCP/IP 127.0.0.1:3001, addresses A to E, local directory
// ~/TarvexDemo/). A configuration that already has a location is left alone.
#include "core/config_block.h"
#include "core/config_file.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace {
const char kUsage[] =
    "usage: tarvex-democfg FILE.cfg\n"
    "  Writes the location \"Demo line\" (TCP/IP 127.0.0.1:3001, addresses A to E) into FILE.cfg\n"
    "  when it holds no location yet; a configuration with a location is left alone.\n";
}  // namespace

int main(int argc, char** argv) {
    const std::string first = argc > 1 ? argv[1] : "";
    if (argc == 2 && (first == "--help" || first == "-h")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // A name that starts with "-" is an option we do not know, never a file to write.
    if (argc != 2 || (first.size() > 1 && first[0] == '-')) {
        if (argc == 2) std::fprintf(stderr, "tarvex-democfg: unknown option %s\n", first.c_str());
        std::fputs(kUsage, stderr);
        return 2;
    }
    const std::string path = first;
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
    core::SetFieldText(r.port, "3001");
    for (int a = 0; a < 5; ++a) r.addressFlags[a] = 1;
    block.currentIndex = i;
    if (!core::WriteConfiguration(block, path)) {
        std::fprintf(stderr, "tarvex-democfg: cannot write %s\n", path.c_str());
        return 1;
    }
    std::printf("demo: location \"Demo line\" (TCP/IP 127.0.0.1:3001, addresses A-E, %s) written to %s\n",
                dir.c_str(), path.c_str());
    return 0;
}
