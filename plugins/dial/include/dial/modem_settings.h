// The modem tool's settings file: the command texts, one key per command in section "Modem".
//
// The file is the plug-in library's own path with its extension replaced by ".INI". When the
// plug-in's folder cannot be written (an installed copy), the file is kept under the same name
// in the user's configuration folder and read from there first.
#pragma once

#include "core/config_file.h"

#include <string>

namespace dial {

inline constexpr char kSettingsSection[] = "Modem";
inline constexpr std::size_t kCommandTextMax = 255;

// Command numbers of the Command list.
enum ModemCommand : int {
    kCmdWaitForCall = 4000,
    kCmdStopWaiting = 4001,
    kCmdInitialize = 4002,
    kCmdDial = 4003,
    kCmdHangup = 4004,
    kCmdATFirst = 4005,  // "Modem AT Command(0)..."
    kCmdATLast = 4014,   // "Modem AT Command(9)..."
};

// The settings key and default text of commands 4002 to 4014; empty for any other number.
std::string SettingsKey(int command);
std::string SettingsDefault(int command);

// modulePath with everything from the last "." of its file name replaced by ".INI" (appended
// when the name has none).
std::string SettingsPathForModule(const std::string& modulePath);

// Beside the plug-in, and the same name in the user's configuration folder.
core::ConfigPaths SettingsPaths(const std::string& modulePath);

// The file of this library (the plug-in, or the program it is linked into).
std::string OwnModulePath();

// The command's text: the stored value, or its default when the file or key is missing.
std::string ReadCommandText(const core::ConfigPaths& paths, int command);
// Stores the command's text; false when no file could be written.
bool WriteCommandText(const core::ConfigPaths& paths, int command, const std::string& text);

}  // namespace dial
