/*
 * Reads a whole file and picks the reader by its first character that is not white space: '{' or
 * '[' means a JSON export, anything else a configuration file. Both ways end in the same list of
 * location records, or in nullopt with a reason that starts with the path.
 */
#include "fleet_import.h"

#include "app.h"
#include "core/config_file.h"
#include "ops/location_json.h"

#include <nlohmann/json.hpp>

#include <cctype>
#include <fstream>
#include <iterator>
#include <memory>

namespace cli {

std::optional<std::vector<core::LocationRecord>> ReadLocationsFile(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = path + ": cannot be read";
        return std::nullopt;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    std::size_t first = 0;
    while (first < text.size() && std::isspace(static_cast<unsigned char>(text[first]))) ++first;
    std::vector<core::LocationRecord> out;
    if (first < text.size() && (text[first] == '{' || text[first] == '[')) {
        // With exceptions turned off, bad input gives a discarded value instead of a throw. It is
        // not then tried as a configuration file.
        const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
        if (doc.is_discarded()) {
            *error = path + ": not JSON";
            return std::nullopt;
        }
        std::string why;
        const auto imported = ops::ImportLocations(doc, "", &why);
        if (!imported) {
            *error = path + ": " + why;
            return std::nullopt;
        }
        return imported->records;
    }
    auto block = std::make_unique<core::ConfigBlock>();
    if (!core::ReadConfiguration(*block, path)) {
        *error = path + ": neither a configuration file nor a location export";
        return std::nullopt;
    }
    for (int i = 0; i < core::kLocationCount; ++i) {
        const core::LocationRecord& l = core::LocationAt(*block, i);
        // Slots without a name are skipped, so a configuration with none gives an empty list and
        // not an error.
        if (!NameOf(l).empty()) out.push_back(l);
    }
    return out;
}

}  // namespace cli
