// What every command of tarvex shares: the options common to all, the exit codes, the
// configuration and the location a command names, the report on stdout and stderr, and the
// History lines that go to the journal.
#pragma once

#include "core/config_block.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cli {

// Exit codes, as the manual lists them. A run that meets several failures ends with the
// largest code among them.
enum Exit : int {
    kExitOk = 0,
    kExitTerminal = 1,    // a terminal refused, failed or did not answer
    kExitUsage = 2,       // bad options, an unknown location, a bad address or name
    kExitLine = 3,        // the line could not be reached (opened, connected or dialled), or was lost
    kExitLocalFile = 4,   // a local file could not be read, written or made
    kExitInUse = 5,       // the line is held by the window or another tarvex
    kExitStopped = 6,     // stopped by a signal: the copy or poll ended as "Stop" ends it
    kExitStore = 7,       // the record store could not be opened, or refused or failed a step
};

struct CommonOptions {
    std::string config;   // empty: where TarvexApp finds its file
    bool json = false;    // one JSON object per line on stdout
    bool quiet = false;   // nothing on stdout; failures still on stderr
    bool verbose = false; // the History lines on stderr as well
};

// What a run writes: results on stdout (text, or one JSON object per line), failures on stderr
// naming the location, the address and the reason, History lines to the journal. Safe to use
// from several threads (the lines of a parallel poll share one).
class Report {
public:
    explicit Report(const CommonOptions& options);

    const CommonOptions& options() const { return options_; }

    // A result: the text line in text mode, the object in JSON mode; nothing with --quiet. An
    // object without a "type" gets the command's name as its type (setCommand: "clock",
    // "fleet-list" for fleet list), so that a script can tell every line of the output apart.
    void result(const std::string& text, const nlohmann::json& object);
    void setCommand(std::string name) { command_ = std::move(name); }

    // A failure: "tarvex: <location>: <address>: <reason>" on stderr (parts left out when empty),
    // the remedy (when there is one) on a line of its own after it, and in JSON mode an object
    // with "error" (and "remedy") on stdout too. Every failure but a usage error is a line of the
    // journal as well. Returns code, so that a command can "return report.fail(...)"; the
    // largest code met is kept in worst(), and per location in worstAt().
    int fail(int code, std::string_view location, char address, std::string_view reason,
             std::string_view remedy = {});

    // A History line (kind letter and text) of location and address: into the journal, and on
    // stderr with --verbose.
    void history(std::string_view location, char address, std::string_view line);
    // The exchange as the window records it: sent, received, and the status line of status.
    void exchange(std::string_view location, char address, const std::optional<std::string>& sent,
                  const std::optional<std::string>& received, int status);

    // A line for the operator on stderr, only with --verbose (the modem's dialogue).
    void verbose(std::string_view text);

    int worst() const { return worst_; }
    // Lets a part of the run count in worst() without a message (when a message went already).
    void note(int code, std::string_view location = {});

    // This run's id: the journal's summary lines name it, so that one run's lines can be found.
    const std::string& runId() const { return runId_; }
    // The summary lines at the end of a run: for each location the run touched, "Run <id>
    // <command>: exit <code>" with that location's own worst code; one line without a location
    // when it touched none and failed (other than in its usage).
    void summarise(std::string_view command, int exitCode);
    // Before the next try of --retries: "Try n of m again in S s" in the journal for each
    // location the run touched, and on stderr with --verbose.
    void retrying(int attempt, int of, double waitSeconds);
    // The next try counts afresh: the worst code so far is forgotten.
    void startAgain();

private:
    void writeHistory(std::string_view location, char address, std::string_view line);
    void touched(std::string_view location, int code);

    CommonOptions options_;
    std::mutex mutex_;
    int worst_ = kExitOk;
    std::string runId_;
    std::string command_;
    std::vector<std::pair<std::string, int>> locations_;  // in the order first met, worst code
    bool journalWarned_ = false;
};

// "60", "2.5": seconds as an operator writes them.
std::string SecondsText(double seconds);

// The configuration a command works on.
struct Configuration {
    std::string path;       // the file read
    std::string writePath;  // the file a change goes to (the one TarvexApp writes)
    bool exists = false;    // false: no file yet, an empty table
    std::unique_ptr<core::ConfigBlock> block;
};

// Reads the file of --config, or the one TarvexApp would read. An error message naming the file
// the program works on when there is no whole configuration to read; with mayBeMissing, no
// file at all is an empty table instead (a file that is there but short is still refused).
std::optional<Configuration> LoadConfiguration(const std::string& option, std::string* error,
                                               bool mayBeMissing = false);

// The location named exactly so (names are case-sensitive, as in the window); nullptr for none.
const core::LocationRecord* FindLocation(const core::ConfigBlock& block, std::string_view name);

// "TCP/IP", "Direct", "Modem".
const char* TypeName(const core::LocationRecord& location);
// What reaches the line: "127.0.0.1:3001", "COM3", "COM3 dial 5551234".
std::string LineText(const core::LocationRecord& location);
// The letters of the addresses in use, in index order.
std::string AddressesInUse(const core::LocationRecord& location);

// The location's name as its record holds it.
inline std::string NameOf(const core::LocationRecord& location) {
    return std::string(core::FieldText(location.name));
}

// An address letter as the terminals know it: a lower-case letter is taken as its capital.
inline char UpperAddress(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Checks an address text: one of the 32 letters (lower case taken as upper), in use at location.
// The letter, or '\0' with the reason.
char CheckAddress(const core::LocationRecord& location, std::string_view text, std::string* reason);

// "A:NAME" or "A:\NAME": the letter and the name, each checked. The name must be one a local
// path can carry (no separator, drive or control character, not "." or ".."), the same rule the
// window applies to a terminal's file names.
struct TerminalFileName {
    char letter = '\0';
    std::string name;
    std::string text() const { return std::string(1, letter) + ":\\" + name; }
};
std::optional<TerminalFileName> ParseTerminalFile(const core::LocationRecord& location,
                                                  std::string_view text, bool nameRequired,
                                                  std::string* reason);

}  // namespace cli
