// The user's state folder: what the programs keep between runs that is neither configuration nor
// data the operator chose a place for (the journal of the History, the line locks).
#pragma once

#include <filesystem>

namespace ops {

// $XDG_STATE_HOME/TarvexApp, else $HOME/.local/state/TarvexApp; %LOCALAPPDATA%\TarvexApp on
// Windows (core::UserStateBase). An empty path when the environment names none of them.
std::filesystem::path StateFolder();

}  // namespace ops
