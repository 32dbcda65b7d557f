// The locations a fleet import takes: from a configuration file (any number of them, in slot
// order) or from the JSON that `tarvex location export` writes.
#pragma once

#include "core/config_block.h"

#include <optional>
#include <string>
#include <vector>

namespace cli {

// The named locations of the file; nullopt with the reason when it is neither.
std::optional<std::vector<core::LocationRecord>> ReadLocationsFile(const std::string& path, std::string* error);

}  // namespace cli
