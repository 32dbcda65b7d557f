// tarvex store init: creates the store's schema or brings it up to this program's version.
#include "commands.h"
#include "fleet_store.h"

#include <CLI/CLI.hpp>

#include <memory>

namespace cli {

void AddStoreCommands(CLI::App& app, Commands& commands) {
    auto url = std::make_shared<std::string>();
    CLI::App* group = app.add_subcommand("store", "The fleet's record store");
    // Exactly one subcommand is required, so "store" by itself is a usage error and not a silent
    // success.
    group->require_subcommand(1, 1);
    // Lets an option that this level does not know be matched by its parent, so the program's
    // general options may also follow "store init".
    group->fallthrough();
    CLI::App* init = group->add_subcommand(
        "init", "Create the store's schema, or upgrade it to this program's version (safe to run again)");
    init->fallthrough();
    AddStoreOption(*init, *url);
    commands.push_back({init,
                        [url](Report& report, Configuration&) {
                            auto db = OpenStore(report, *url);
                            // The lambda states no return type, so its returns must all deduce the
                            // same one; hence the casts to int.
                            if (!db) return static_cast<int>(kExitStore);
                            // Read before migrate() so the report can tell an upgrade from a
                            // repeat: equal versions before and after give "already at", different
                            // ones "now at".
                            const int before = db->schemaVersion();
                            if (before < 0) return StoreFailed(report, *db, "no schema version");
                            if (!db->migrate()) return StoreFailed(report, *db, "init refused");
                            const int after = db->schemaVersion();
                            const std::string what = before == after ? "already at schema version "
                                                                     : "now at schema version ";
                            report.result("store " + db->engine() + ": " + what + std::to_string(after),
                                          nlohmann::json{{"store", db->engine()}, {"from", before}, {"version", after}});
                            return static_cast<int>(kExitOk);
                        },
                        false, false});
}

}  // namespace cli
