// The little that tarvex asks of the operating system beyond the standard library: one file
// per system.
#pragma once

#include <string>

namespace cli {

// True when stderr is a terminal a person watches (a progress bar is worth drawing).
bool StderrIsTerminal();

// The full path of the running program; empty when the system does not tell.
std::string ProgramPath();

// The user's configuration folder ($XDG_CONFIG_HOME, else ~/.config; %LOCALAPPDATA% on Windows).
std::string UserConfigFolder();

}  // namespace cli
