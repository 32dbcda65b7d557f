// Which store the fleet's commands work on, and opening it: --store, else $TARVEX_STORE, else
// the SQLite file in the user's state folder.
#pragma once

#include "app.h"
#include "store/store.h"

#include <memory>
#include <string>

namespace CLI {
class App;
}

namespace cli {

// Adds --store to a command.
void AddStoreOption(CLI::App& command, std::string& url);

// The URL the option names, or the default; empty (with the reason) when there is none.
std::string StoreUrl(const std::string& option, std::string* reason);

// Opens the store, failures reported (kExitStore). The URL's password never reaches a message.
std::unique_ptr<store::Store> OpenStore(Report& report, const std::string& option);

// A failure of the store, reported with its URL (password hidden) and reason.
int StoreFailed(Report& report, const store::Store& s, std::string_view what);

}  // namespace cli
