#include "ui/platform.h"

#include <algorithm>
#include <cctype>

namespace ui {

bool SamePathText(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Every drive letter the system reports is the user's.
bool IsSystemVolume(const std::string&, const std::string&) { return false; }

const char* PluginFilePattern() { return "*.dll"; }

}  // namespace ui
