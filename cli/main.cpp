// tarvex: the lines of terminals without a window. Same configuration file, same steps on the
// line and the same journal as TarvexApp; for cron, systemd timers and scripts.
#include "commands.h"

#include <CLI/CLI.hpp>

#include <iostream>

namespace {

const char kExitCodes[] =
    "Exit codes:\n"
    "  0  done\n"
    "  1  a terminal refused, failed or did not answer\n"
    "  2  usage: bad options, unknown location, bad address or file name\n"
    "  3  the line could not be reached\n"
    "  4  a local file could not be read, written or made\n"
    "  5  the line is in use by TarvexApp or another tarvex\n";

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"tarvex: the terminal lines of TarvexApp from the command line", "tarvex"};
    app.footer(kExitCodes);
    app.set_version_flag("--version", std::string("tarvex ") + TARVEX_VERSION);
    app.require_subcommand(1, 1);
    // The options common to every command may stand before or after the command's name.
    app.fallthrough();
    cli::CommonOptions common;
    app.add_option("--config", common.config, "Configuration file (default: the one TarvexApp reads)");
    app.add_flag("--json", common.json, "One JSON object per line on stdout");
    CLI::Option* quiet = app.add_flag("--quiet,-q", common.quiet, "Nothing on stdout; failures still on stderr");
    CLI::Option* verbose = app.add_flag("--verbose,-v", common.verbose, "The History lines on stderr as well");
    quiet->excludes(verbose);

    cli::Commands commands;
    cli::AddInfoCommands(app, commands);
    cli::AddFileCommands(app, commands);
    cli::AddPollCommand(app, commands);
    cli::AddTerminalCommands(app, commands);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int code = app.exit(e);
        return code == 0 ? cli::kExitOk : cli::kExitUsage;
    }

    cli::Report report(common);
    std::string error;
    auto config = cli::LoadConfiguration(common.config, &error);
    if (!config) return report.fail(cli::kExitUsage, "", '\0', error);
    for (const cli::Command& c : commands)
        if (c.app->parsed()) return c.run(report, *config);
    return report.fail(cli::kExitUsage, "", '\0', "no command");
}
