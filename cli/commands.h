// The command groups of tarvex. Each adds its subcommands to the program and says what each
// runs once the command line has been read.
#pragma once

#include "app.h"

#include <functional>
#include <vector>

namespace CLI {
class App;
}

namespace cli {

struct Command {
    CLI::App* app = nullptr;
    // Runs the command on the configuration; the exit code.
    std::function<int(Report&, Configuration&)> run;
    // The command makes the configuration when there is none yet (location, ports, port-map).
    bool mayCreateConfiguration = false;
    // false: the command reads no configuration (the fleet's work on the store; one that needs
    // a location reads the file itself), so a machine without one can run it.
    bool needsConfiguration = true;
};
using Commands = std::vector<Command>;

void AddInfoCommands(CLI::App& app, Commands& commands);      // locations, terminals, list
void AddFileCommands(CLI::App& app, Commands& commands);      // get, put, delete
void AddPollCommand(CLI::App& app, Commands& commands);       // poll
void AddTerminalCommands(CLI::App& app, Commands& commands);  // clock, run, reset
void AddLocationCommand(CLI::App& app, Commands& commands);   // location add|edit|remove|show|export|import
void AddPortCommands(CLI::App& app, Commands& commands);      // ports, port-map
#ifdef TARVEX_WITH_STORE
void AddStoreCommands(CLI::App& app, Commands& commands);     // store init
void AddFleetCommands(CLI::App& app, Commands& commands);     // fleet import, add, remove, list, ...
void AddRecordsCommand(CLI::App& app, Commands& commands);    // records
#endif

// The location a command names, or a usage failure reported. The configuration path is named
// in the message, so a wrong --config shows at once.
const core::LocationRecord* NamedLocation(Report& report, const Configuration& config, const std::string& name);

}  // namespace cli
