// What the windows do their own way on each system, in one place: ui/src/platform_posix.cpp
// and ui/src/platform_win32.cpp. Plain C++ so that either file builds without the rest.
#pragma once

#include "ui/export.h"

#include <string>

namespace ui {

// Whether two path texts name the same path: exactly on POSIX systems, in any case on Windows.
TARVEX_UI_API bool SamePathText(const std::string& a, const std::string& b);

// Whether a mounted volume is one of the system's own trees (kernel and runtime file systems),
// never offered as a drive to pick a directory from.
TARVEX_UI_API bool IsSystemVolume(const std::string& root, const std::string& fileSystemType);

// The file names a Tool Box plug-in library has: "*.so" on POSIX systems, "*.dll" on Windows.
TARVEX_UI_API const char* PluginFilePattern();

}  // namespace ui
