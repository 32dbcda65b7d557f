/*
 * Fills and searches the fixed-size records of a configuration block. NewLocation picks a slot
 * through FindLocationByName and hands it to InitNewRecord, whose texts go through SetFieldText so
 * that each ends in a zero byte.
 */
#include "core/config_block.h"

#include "core/platform.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <ostream>

namespace core {

std::ostream& operator<<(std::ostream& os, const Int32LE& v) {
    return os << static_cast<std::int32_t>(v);
}

bool SetFieldText(char* field, std::size_t size, std::string_view text) {
    // A zero size would make size - 1 below wrap around to a huge length.
    if (size == 0) return text.empty();
    const std::size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(field, text.data(), n);
    // Clears old bytes and terminates the text: "12345678" in an 8-byte field keeps "1234567" and
    // returns false.
    std::memset(field + n, 0, size - n);
    return n == text.size();
}

int FindLocationByName(const ConfigBlock& block, std::string_view text) {
    for (int i = 0; i < kLocationCount; ++i) {
        if (FieldText(block.locations[i].name) == text) return i;
    }
    return -1;
}

void InitNewRecord(LocationRecord& r, std::string_view windowsDirectory) {
    // Must come first: fields not set below, the name among them, stay zero.
    std::memset(&r, 0, sizeof r);
    r.nameLock = 0;
    r.type = kTypeDirect;
    r.autoRate = 0;
    r.addressFlags[0] = 1;
    SetFieldText(r.init, "ATE1V1X4Q0&C1&D2 S7=255 S0=0");
    SetFieldText(r.dial, "ATDT");
    SetFieldText(r.hangup, "~~~+++~~~ATH0");
    SetFieldText(r.port, "3001");
    SetFieldText(r.timeout, "1");
    SetFieldText(r.directory, windowsDirectory);
    r.comm = CommParams{'7', '1', '8', 'N', 'M', 'A', '0', '4', 'C', 1};
}

int NewLocation(ConfigBlock& block, std::string_view windowsDirectory) {
    const int i = FindLocationByName(block, "");
    // Without a match the block is untouched and -1 is returned.
    if (i >= 0) InitNewRecord(block.locations[i], windowsDirectory);
    return i;
}

std::string DefaultDirectory() {
    const std::string home = HomeFolder();
    std::string dir = !home.empty() ? home : std::filesystem::current_path().string();
    const char sep = static_cast<char>(std::filesystem::path::preferred_separator);
    // CheckDirectoryText demands a final separator; a home of "/" gets no second one.
    if (dir.empty() || dir.back() != sep) dir += sep;
    return dir;
}

}  // namespace core
