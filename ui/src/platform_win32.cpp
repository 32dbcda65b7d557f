#include "ui/platform.h"

#include "core/text_case.h"

namespace ui {

bool SamePathText(const std::string& a, const std::string& b) { return core::SameNoCase(a, b); }

// Every drive letter the system reports is the user's.
bool IsSystemVolume(const std::string&, const std::string&) { return false; }

const char* PluginFilePattern() { return "*.dll"; }

}  // namespace ui
