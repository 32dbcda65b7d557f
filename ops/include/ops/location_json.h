// Locations as JSON: the one schema `tarvex location export` writes and `import` reads, and that
// any other store of locations (a fleet's) takes in. docs/configuration.md describes it.
//
// A location object holds every field the location dialogs edit, plus the bytes no dialog edits
// (the terminal parameter characters), so that an export read back gives the same record field
// for field. Texts are UTF-8 in JSON and single-byte in the record; a character a record cannot
// keep is refused, never replaced. Reading applies the dialogs' rules (core/location_rules.h):
// what a dialog would not store is refused with its reason, and nothing is taken.
#pragma once

#include "core/config_block.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace ops {

inline constexpr const char* kLocationsFormat = "tarvex-locations";
inline constexpr int kLocationsVersion = 1;

// One record as a location object. A type the dialogs never write is given as its number.
nlohmann::json LocationToJson(const core::LocationRecord& record);

// A location object into record: the record first gets the values of a new one
// (directory: defaultDirectory), then every field the object names. Keys the schema does not
// know are refused. False with the reason (naming the field) when the object is refused; the
// record is then unspecified.
bool LocationFromJson(const nlohmann::json& object, core::LocationRecord& record,
                      const std::string& defaultDirectory, std::string* error);

// Every named location of the block, in slot order, and the current one's name.
nlohmann::json ExportLocations(const core::ConfigBlock& block);

struct ImportedLocations {
    std::vector<core::LocationRecord> records;  // in the file's order, names unique
    std::optional<std::string> current;         // record text of the current location's name
};

// A whole export document. Refused (with the reason, naming the location) when its format or
// version is not this one, when a location is refused, or when two locations share a name.
std::optional<ImportedLocations> ImportLocations(const nlohmann::json& document,
                                                 const std::string& defaultDirectory, std::string* error);

// What an import does to one location of the block.
enum class ImportChange { Added, Replaced, Unchanged };
struct ImportStep {
    std::string name;  // record text
    ImportChange change;
};

// Puts the locations into the block: a location of the same name is replaced in its slot (its
// name lock taken from the import), a new one takes the first free slot. The steps taken, or
// nullopt with the reason when the free slots do not suffice (the block is then unchanged).
std::optional<std::vector<ImportStep>> ApplyImport(core::ConfigBlock& block, const ImportedLocations& locations,
                                                   std::string* error);

// True when the two records hold the same location field for field (the bytes of fields a
// location does not use, beyond a text's terminator, are not compared).
bool SameLocation(const core::LocationRecord& a, const core::LocationRecord& b);

}  // namespace ops
