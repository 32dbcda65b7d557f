// tarvex: the lines of terminals without a window. Same configuration file, same steps on the
// line and the same journal as TarvexApp; for cron, systemd timers and scripts.
#include "commands.h"
#include "stop.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <memory>

namespace {

const char kExitCodes[] =
    "Exit codes:\n"
    "  0  done\n"
    "  1  a terminal refused, failed or did not answer\n"
    "  2  usage: bad options, unknown location, bad address or file name\n"
    "  3  the line could not be reached, or was lost during the run\n"
    "  4  a local file could not be read, written or made\n"
    "  5  the line is in use by TarvexApp or another tarvex; for a location change: TarvexApp has\n"
    "     the configuration open\n"
    "  6  stopped (Ctrl-C, SIGTERM, --deadline): the copy or poll ended as \"Stop\" ends it\n"
    "  7  the record store could not be opened, or refused or failed a step\n"
    "\n"
    "man tarvex; unattended use step by step: /usr/share/doc/tarvex/unattended.md\n"
    "(docs/unattended.md in the source tree).\n";

// The first word that is no option, skipping the values of the program's options that take
// one (--config FILE, --retries N ...): the command's name.
std::string CommandWord(int argc, char** argv, const CLI::App& app) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.size() > 1 && a[0] == '-') {
            const CLI::Option* o = a.find('=') == std::string::npos ? app.get_option_no_throw(a) : nullptr;
            if (o && o->get_items_expected_min() > 0) ++i;  // a flag takes none
            continue;
        }
        if (!a.empty()) return a;
    }
    return {};
}

// The command the line named (down to a subcommand of it: "location add"), or the program
// itself: whose usage a refusal shows.
const CLI::App* Named(const CLI::App& app, const cli::Commands& commands) {
    for (const cli::Command& c : commands) {
        if (!c.app->parsed()) continue;
        const CLI::App* named = c.app;
        for (bool deeper = true; deeper;) {
            deeper = false;
            for (const CLI::App* sub : named->get_subcommands([](const CLI::App* s) { return s->parsed(); })) {
                named = sub;
                deeper = true;
                break;
            }
        }
        return named;
    }
    return &app;
}

// "tarvex location add" for the usage line of a subcommand.
std::string UsageName(const CLI::App* named) {
    std::string name;
    for (const CLI::App* a = named; a && a->get_parent(); a = a->get_parent()) name = " " + a->get_name() + name;
    return "tarvex" + name;
}

// An option word that neither the command nor the program knows. The parser names a missing
// argument first; an unknown option is the better reason to give.
std::string UnknownOption(int argc, char** argv, const CLI::App& app, const CLI::App* named) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--") break;
        if (a.size() < 2 || a[0] != '-') continue;
        a = a.substr(0, a.find('='));
        if (!named->get_option_no_throw(a) && !app.get_option_no_throw(a)) return a;
    }
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"tarvex: the terminal lines of TarvexApp from the command line", "tarvex"};
    app.footer(kExitCodes);
    app.set_version_flag("--version", std::string("tarvex ") + TARVEX_VERSION);
    auto formatter = std::make_shared<CLI::Formatter>();
    formatter->label("Usage", "usage");
    app.formatter(formatter);
    app.require_subcommand(1, 1);
    // The options common to every command may stand before or after the command's name.
    app.fallthrough();
    cli::CommonOptions common;
    app.add_option("--config", common.config,
                   "Configuration file (default: the one TarvexApp uses: ~/.config/TarvexApp/TarvexApp.cfg "
                   "for the installed programs, else the file beside the program)");
    app.add_flag("--json", common.json, "One JSON object per line on stdout");
    CLI::Option* quiet = app.add_flag("--quiet,-q", common.quiet, "Nothing on stdout; failures still on stderr");
    CLI::Option* verbose = app.add_flag("--verbose,-v", common.verbose, "The History lines on stderr as well");
    quiet->excludes(verbose);
    int retries = 0;
    double retryWait = 60, deadline = 0;
    app.add_option("--retries", retries,
                   "Run the command again up to N times when its line could not be reached or dropped (exit 3)")
        ->check(CLI::Range(0, 100));
    app.add_option("--retry-wait", retryWait, "Seconds between the tries of --retries (default 60)")
        ->check(CLI::Range(0.0, 86400.0));
    app.add_option("--deadline", deadline,
                   "Seconds the whole run may take, its tries included; then it ends as a stop does (exit 6)")
        ->check(CLI::Range(0.0, 7 * 86400.0));

    cli::Commands commands;
    cli::AddInfoCommands(app, commands);
    cli::AddFileCommands(app, commands);
    cli::AddPollCommand(app, commands);
    cli::AddTerminalCommands(app, commands);
    cli::AddLocationCommand(app, commands);
    cli::AddPortCommands(app, commands);
#ifdef TARVEX_WITH_STORE
    cli::AddStoreCommands(app, commands);
    cli::AddFleetCommands(app, commands);
    cli::AddRecordsCommand(app, commands);
#endif

    try {
        const std::string word = CommandWord(argc, argv, app);
        const auto known = app.get_subcommands([&](const CLI::App* sub) { return sub->check_name(word); });
        if (!word.empty() && known.empty())
            throw CLI::ParseError("unknown command '" + word + "' (tarvex --help lists them)", cli::kExitUsage);
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == 0) return app.exit(e);  // --help, --version
        const CLI::App* named = Named(app, commands);
        const std::string name = UsageName(named);
        const std::string unknown = UnknownOption(argc, argv, app, named);
        std::cerr << "tarvex: " << (unknown.empty() ? std::string(e.what()) : "unknown option '" + unknown + "'") << "\n"
                  << formatter->make_usage(named, name) << "Run with --help for more information.\n";
        return cli::kExitUsage;
    }

    cli::WatchForStop();
    const auto started = std::chrono::steady_clock::now();
    if (deadline > 0) cli::SetDeadline(started + std::chrono::milliseconds(static_cast<int64_t>(deadline * 1000)));
    cli::Report report(common);
    const CLI::App* named = Named(app, commands);
    if (named != &app) {
        // "fleet list" gives its objects the type "fleet-list".
        std::string type = UsageName(named).substr(7);
        std::replace(type.begin(), type.end(), ' ', '-');
        report.setCommand(type);
    }
    std::string error;
    int code = cli::kExitUsage;
    bool ran = false;
    for (const cli::Command& c : commands) {
        if (!c.app->parsed()) continue;
        ran = true;
        for (int attempt = 0;; ++attempt) {
            // The fleet's commands work on the store and read no configuration unless they need it.
            std::optional<cli::Configuration> config;
            if (c.needsConfiguration) config = cli::LoadConfiguration(common.config, &error, c.mayCreateConfiguration);
            else config.emplace();
            code = config ? c.run(report, *config) : report.fail(cli::kExitLocalFile, "", '\0', error);
            // A line that could not be reached or dropped may be back a little later; nothing
            // else gets better by asking again.
            if (code != cli::kExitLine || attempt >= retries || cli::StopRequested()) break;
            report.retrying(attempt + 1, retries, retryWait);
            if (!cli::WaitUnlessStopped(std::chrono::milliseconds(static_cast<int64_t>(retryWait * 1000)))) break;
            report.startAgain();
        }
        // A run that ended well just as the deadline came is left as it ended.
        if (code != cli::kExitOk && cli::DeadlinePassed())
            code = report.fail(cli::kExitStopped, "", '\0',
                               "the --deadline of " + cli::SecondsText(deadline) + " s passed; the run ended as a stop ends it");
        break;
    }
    if (!ran) return report.fail(cli::kExitUsage, "", '\0', "no command");
    // The line the morning after starts from: which run, which command, how it ended.
    if (named != &app) report.summarise(UsageName(named).substr(7), code);
    return code;
}
