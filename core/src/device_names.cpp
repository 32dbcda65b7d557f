#include "core/platform.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace core {

// Windows opens these names as devices in every folder: "B:\NUL", "COM1.DAT" and "aux.log"
// all reach the device, so a copy "to" them reports success while the bytes are gone.
bool IsWindowsDeviceName(const std::string& path) {
    const size_t slash = path.find_last_of("\\/:");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // The extension does not count, nor do trailing spaces and dots (the system drops them).
    name = name.substr(0, name.find('.'));
    while (!name.empty() && name.back() == ' ') name.pop_back();
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    static constexpr std::array<const char*, 4> plain{"CON", "PRN", "AUX", "NUL"};
    if (std::find_if(plain.begin(), plain.end(), [&](const char* d) { return name == d; }) != plain.end())
        return true;
    if (name.size() == 4 && (name.rfind("COM", 0) == 0 || name.rfind("LPT", 0) == 0))
        return name[3] >= '1' && name[3] <= '9';
    return false;
}

std::string DeviceFileNameText(const std::string& path) {
    return path + " is a device of Windows, not a file: choose another local name";
}

}  // namespace core
