/*
 * Settles which record store a fleet command uses and opens it. A given option wins over the
 * environment, which wins over a SQLite file in the state folder. An empty URL stands for having
 * no store, and OpenStore turns it into a report with the reason StoreUrl wrote.
 */
#include "fleet_store.h"

#include "ops/state_folder.h"

#include <CLI/CLI.hpp>

#include <cstdlib>

namespace cli {

void AddStoreOption(CLI::App& command, std::string& url) {
    command.add_option("--store", url,
                       "The record store: sqlite:PATH or postgresql://... (default: $TARVEX_STORE, else "
                       "sqlite:$XDG_STATE_HOME/TarvexApp/fleet.sqlite)");
}

std::string StoreUrl(const std::string& option, std::string* reason) {
    if (!option.empty()) return option;
    // A variable that is set but empty counts as unset, so the search goes on to the state folder.
    if (const char* env = std::getenv("TARVEX_STORE"); env && *env) return env;
    const std::filesystem::path state = ops::StateFolder();
    if (state.empty()) {
        *reason = "no store: give --store or set TARVEX_STORE (there is no state folder for the default)";
        return {};
    }
    return "sqlite:" + (state / "fleet.sqlite").string();
}

std::unique_ptr<store::Store> OpenStore(Report& report, const std::string& option) {
    std::string reason;
    const std::string url = StoreUrl(option, &reason);
    if (url.empty()) {
        report.fail(kExitStore, "", '\0', reason);
        return nullptr;
    }
    std::string error;
    auto s = store::Open(url, &error);
    // Null is returned only after its report on both paths, so a caller just has to stop.
    if (!s) report.fail(kExitStore, "", '\0', "store " + error);
    return s;
}

int StoreFailed(Report& report, const store::Store& s, std::string_view what) {
    return report.fail(kExitStore, "", '\0', "store " + s.engine() + ": " + std::string(what) + ": " + s.error());
}

}  // namespace cli
