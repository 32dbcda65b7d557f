// A configuration file of TCP/IP locations on loopback ports, one address (A) each, as the fleet's
// tests and benchmark import them: at most 32 to a file, as the file holds them. Header only.
#pragma once

#include "core/address.h"
#include "core/config_block.h"
#include "core/config_file.h"

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// lines: name and port; each line's local folder is its own below localFolder (made here), so
// that each polls into a file of its own. False when there are more than a file holds or it
// cannot be written.
inline bool WriteTcpLinesConfig(const std::string& path, const std::vector<std::pair<std::string, int>>& lines,
                                const std::string& localFolder) {
    if (lines.size() > static_cast<std::size_t>(core::kLocationCount)) return false;
    auto block = std::make_unique<core::ConfigBlock>();
    std::memset(static_cast<void*>(block.get()), 0, sizeof *block);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        core::LocationRecord& r = block->locations[i];
        const std::string own = localFolder + "/" + std::to_string(i);
        std::error_code ec;
        std::filesystem::create_directories(own, ec);
        core::InitNewRecord(r, own + "/");
        r.type = core::kTypeTcpIp;
        core::SetFieldText(r.name, lines[i].first);
        for (auto& f : r.addressFlags) f = 0;
        r.addressFlags[core::AddressIndexChecked('A')] = 1;
        core::SetFieldText(r.ipAddress, "127.0.0.1");
        core::SetFieldText(r.port, std::to_string(lines[i].second));
        core::SetFieldText(r.timeout, "1");
    }
    return core::WriteConfiguration(*block, path);
}

}  // namespace testsupport
