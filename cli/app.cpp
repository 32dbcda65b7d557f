/*
 * Turns what a command does into output: results go to stdout, failures to stderr, and History
 * lines to the journal of the process. It also resolves the configuration, location, address and
 * file name a command was given. One mutex in Report guards the worst code, the list of locations
 * met and the terminal streams. It isn't recursive, so a method must release it before calling
 * writeHistory, which takes it itself. Failures and History lines feed the location list as they
 * occur, and summarise reads that list at the end to write one journal line per location.
 */
#include "app.h"

#include "core/address.h"
#include "core/config_file.h"
#include "core/history.h"
#include "core/platform.h"
#include "core/safe_text.h"
#include "ops/journal.h"
#include "ops/line_type.h"
#include "ops/local_files.h"
#include "platform.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <iostream>

namespace cli {

namespace {

// May yield a null pointer, so both callers test it before appending; without a journal the run
// goes on and still reports to the terminal.
ops::Journal* JournalOfRun() { return ops::ProcessJournal("tarvex"); }

// The last guard before a text line reaches the terminal: every column escaped of its control
// bytes; the TABs between the columns stay.
std::string SafeColumns(std::string_view text) {
    // Splits at each TAB and escapes the pieces separately, since escaping the whole line would
    // treat the separators as control bytes too. "a\tb" gives "a", the TAB, then "b"; a text
    // without a TAB is one piece, and an empty text gives an empty line.
    std::string out;
    for (;;) {
        const std::size_t tab = text.find('\t');
        out += core::EscapeControls(text.substr(0, tab));
        if (tab == std::string_view::npos) return out;
        out += '\t';
        text.remove_prefix(tab + 1);
    }
}

}  // namespace

namespace {

// A run id that sorts by time and tells two runs of one second apart: UTC date and time, then
// the process number.
std::string NewRunId() {
    // The time is broken down in UTC, so a change of local clock time can't put a later run's id
    // before an earlier one.
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
#ifdef _WIN32
    // The Windows function takes the result first and the time second, the reverse of gmtime_r
    // below.
    gmtime_s(&utc, &now);
#else
    gmtime_r(&now, &utc);
#endif
    char stamp[32];
    // Fixed-width fields, largest unit first, make text order equal time order. The stamp is 16
    // characters plus the terminator, well within the buffer.
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
    return std::string(stamp) + "-" + std::to_string(core::ProcessId());
}

}  // namespace

Report::Report(const CommonOptions& options) : options_(options), runId_(NewRunId()) {}

// The caller must hold mutex_, as note, fail and writeHistory do. A location already in the list
// keeps the larger code, so touching it with kExitOk never hides an earlier failure: 3 followed by
// 0 stays 3. An empty location isn't recorded.
void Report::touched(std::string_view location, int code) {
    if (location.empty()) return;
    for (auto& [name, worst] : locations_)
        if (name == location) {
            worst = std::max(worst, code);
            return;
        }
    locations_.emplace_back(std::string(location), code);
}

void Report::summarise(std::string_view command, int exitCode) {
    std::vector<std::pair<std::string, int>> locations;
    {
        // Works on a copy because writeHistory locks mutex_ and goes through touched; holding the
        // lock across the calls would deadlock.
        std::lock_guard<std::mutex> hold(mutex_);
        locations = locations_;
    }
    // The leading "I" is the History kind letter, not part of the words; writeHistory splits it
    // off for stderr.
    const std::string lead = "IRun " + runId_ + " " + std::string(command) + ": exit ";
    // A run that reached no location leaves a line only when it failed there, not for a
    // listing or a mistyped command.
    if (locations.empty() && exitCode != kExitOk && exitCode != kExitUsage)
        writeHistory("", '\0', lead + std::to_string(exitCode));
    // Each location gets its own worst code, not exitCode: if one ended with 0 and another with 3,
    // their lines say 0 and 3 whatever the run as a whole returns.
    for (const auto& [name, code] : locations) writeHistory(name, '\0', lead + std::to_string(code));
}

void Report::result(const std::string& text, const nlohmann::json& object) {
    if (options_.quiet) return;
    std::lock_guard<std::mutex> hold(mutex_);
    // Only an object that lacks a "type" is copied and completed; one that brings its own keeps
    // it, and without a command name the object goes out as it is.
    if (options_.json && object.is_object() && !object.contains("type") && !command_.empty()) {
        nlohmann::json typed = object;
        typed["type"] = command_;
        // Indent -1 keeps the object on a single line, and the replace handler substitutes invalid
        // UTF-8, where the default would throw in the middle of the output.
        std::cout << typed.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
    } else if (options_.json) {
        std::cout << object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
    }
    else
        std::cout << SafeColumns(text) << '\n';
    // Flushed per result, so a reader on a pipe gets each line as it is made, not when the buffer
    // fills.
    std::cout.flush();
}

// %g drops trailing zeros, so 60.0 gives "60" and 2.5 gives "2.5"; it keeps six significant
// digits.
std::string SecondsText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", seconds);
    return text;
}

// attempt counts tries already made and of counts the retries allowed, so both are raised by one
// for the text: attempt 1 of 3 reads "try 2 of 4".
void Report::retrying(int attempt, int of, double waitSeconds) {
    std::vector<std::pair<std::string, int>> locations;
    {
        // Copied under the lock for the same reason as in summarise: writeHistory takes mutex_
        // again.
        std::lock_guard<std::mutex> hold(mutex_);
        locations = locations_;
    }
    const std::string text = "ILine not reached (exit 3): try " + std::to_string(attempt + 1) + " of " +
                             std::to_string(of + 1) + " in " + SecondsText(waitSeconds) + " s";
    if (locations.empty()) writeHistory("", '\0', text);
    for (const auto& l : locations) writeHistory(l.first, '\0', text);
    if (options_.verbose) return;  // the History line went to stderr already
    std::lock_guard<std::mutex> hold(mutex_);
    if (!options_.quiet) std::cerr << "tarvex: " << text.substr(1) << '\n';
}

// Only the codes are reset; the locations stay listed. A location that failed with 3 and then
// succeeds on the next try is therefore summarised with exit 0.
void Report::startAgain() {
    std::lock_guard<std::mutex> hold(mutex_);
    worst_ = kExitOk;
    for (auto& l : locations_) l.second = kExitOk;
}

// Raises the code of the run and, if a location is given, of that location; a smaller code changes
// neither.
void Report::note(int code, std::string_view location) {
    std::lock_guard<std::mutex> hold(mutex_);
    worst_ = std::max(worst_, code);
    touched(location, code);
}

int Report::fail(int code, std::string_view location, char address, std::string_view reason,
                 std::string_view remedy) {
    std::string lead = "tarvex: ";
    if (!location.empty()) lead += core::EscapeControls(location) + ": ";
    if (address) lead += std::string(1, address) + ": ";
    // The operator reads the morning after what went wrong: every failure of the line, a
    // terminal or a file is a line of the journal (a mistyped command is not).
    if (code != kExitUsage) {
        // The journal gets reason and remedy joined in one line, while stderr shows them on two.
        // This happens before mutex_ is taken, so the lock isn't held during the append.
        std::string text = "I" + std::string(reason);
        if (!remedy.empty()) text += " " + std::string(remedy);
        if (ops::Journal* journal = JournalOfRun()) journal->append(location, address, text);
    }
    std::lock_guard<std::mutex> hold(mutex_);
    worst_ = std::max(worst_, code);
    // A usage error counts in worst_ but doesn't mark the location as touched, so it brings no
    // summary line for it.
    if (code != kExitUsage) touched(location, code);
    // Pending results are pushed out first, so that on a shared terminal the failure appears after
    // the results that preceded it.
    std::cout.flush();
    std::cerr << lead << core::EscapeControls(reason) << '\n';
    if (!remedy.empty()) std::cerr << lead << remedy << '\n';
    std::cerr.flush();
    if (options_.json) {
        nlohmann::json o{{"type", "error"}, {"error", std::string(reason)}, {"exit", code}};
        if (!remedy.empty()) o["remedy"] = std::string(remedy);
        if (!location.empty()) o["location"] = std::string(location);
        if (address) o["address"] = std::string(1, address);
        std::cout << o.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
        std::cout.flush();
    }
    return code;
}

// Common path of every History line: it marks the location as touched, appends to the journal,
// then echoes with --verbose. The lock is taken in separate short scopes, so callers must not hold
// it.
void Report::writeHistory(std::string_view location, char address, std::string_view line) {
    if (!location.empty()) {
        std::lock_guard<std::mutex> hold(mutex_);
        touched(location, kExitOk);
    }
    if (ops::Journal* journal = JournalOfRun(); journal && !journal->append(location, address, line)) {
        // Told once: the run goes on (what it does on the terminals does not depend on it).
        std::lock_guard<std::mutex> hold(mutex_);
        // The flag is read and set under the lock, so parallel threads give the warning once
        // between them.
        if (!journalWarned_) {
            journalWarned_ = true;
            std::cerr << "tarvex: the journal " << journal->file().string()
                      << " cannot be written: this run's History is not kept\n";
        }
    }
    // The empty check protects line.front() and substr(1) below, which need at least the kind
    // letter.
    if (!options_.verbose || line.empty()) return;
    std::lock_guard<std::mutex> hold(mutex_);
    std::cerr << core::HistoryLabel(line.front()) << ' ' << core::EscapeControls(location) << ' '
              << (address ? address : '-') << ' ' << core::EscapeControls(line.substr(1)) << '\n';
}

void Report::verbose(std::string_view text) {
    if (!options_.verbose) return;
    std::lock_guard<std::mutex> hold(mutex_);
    std::cerr << text << '\n';
}

void Report::history(std::string_view location, char address, std::string_view line) {
    writeHistory(location, address, line);
}

// The order of the lines is sent, received, status. An absent optional writes nothing, whereas a
// present but empty string still goes through HistoryLine.
void Report::exchange(std::string_view location, char address, const std::optional<std::string>& sent,
                      const std::optional<std::string>& received, int status) {
    if (sent) writeHistory(location, address, core::HistoryLine(core::kHistorySent, *sent));
    if (received) writeHistory(location, address, core::HistoryLine(core::kHistoryReceived, *received));
    const std::string statusLine = core::StatusLine(status);
    if (!statusLine.empty()) writeHistory(location, address, statusLine);
}

std::optional<Configuration> LoadConfiguration(const std::string& option, std::string* error, bool mayBeMissing) {
    Configuration c;
    if (!option.empty()) {
        c.path = c.writePath = option;
    } else {
        // Where TarvexApp looks: beside the program (tarvex sits beside TarvexApp), or the
        // user's copy when the program folder cannot be written.
        core::ConfigPaths paths;
        const std::filesystem::path self = ProgramPath();
        paths.beside = (self.empty() ? std::filesystem::path("TarvexApp.cfg")
                                     : self.parent_path() / "TarvexApp.cfg").string();
        if (const std::string folder = UserConfigFolder(); !folder.empty())
            paths.user = (std::filesystem::path(folder) / "TarvexApp" / "TarvexApp.cfg").string();
        c.path = core::ConfigReadPath(paths);
        c.writePath = core::ConfigWritePath(paths);
    }
    c.block = std::make_unique<core::ConfigBlock>();
    // With an error_code, exists reports false instead of throwing when the path can't be
    // examined.
    std::error_code ec;
    c.exists = std::filesystem::exists(c.path, ec);
    if (!c.exists) c.path = c.writePath;  // nothing to read: name the file that will be made
    if (!core::ReadConfiguration(*c.block, c.path)) {
        if (!c.exists && mayBeMissing) return c;
        *error = c.path + (c.exists ? ": not a whole configuration file"
                                    : ": no configuration file (add a location with tarvex location add, "
                                      "set one up in TarvexApp, or give --config)");
        return std::nullopt;
    }
    return c;
}

const core::LocationRecord* FindLocation(const core::ConfigBlock& block, std::string_view name) {
    // An empty name is turned away before the search, so it can't match a record whose name is
    // blank.
    if (name.empty()) return nullptr;
    const int i = core::FindLocationByName(block, name);
    return i < 0 ? nullptr : &core::LocationAt(block, i);
}

const char* TypeName(const core::LocationRecord& location) {
    const ops::LineType* type = ops::LineTypeOf(location);
    return type ? type->name : "?";
}

std::string LineText(const core::LocationRecord& location) {
    const ops::LineType* type = ops::LineTypeOf(location);
    // A type without an entry shows its number, for example "type 9?", so the odd record can be
    // identified in a listing.
    return type ? type->lineText(location) : "type " + std::to_string(location.type) + "?";
}

std::string AddressesInUse(const core::LocationRecord& location) {
    std::string s;
    for (int i = 0; i < core::kAddressCount; ++i)
        if (core::AddressEnabled(location, i)) s += core::AddressLetter(i);
    return s;
}

// '\0' means failure, and reason is written only then. "b" becomes 'B', must have an index, and
// must then be enabled at this location; "AB" fails on its length.
char CheckAddress(const core::LocationRecord& location, std::string_view text, std::string* reason) {
    const char letter = text.size() == 1 ? UpperAddress(text[0]) : '\0';
    if (text.size() != 1 || core::AddressIndexChecked(letter) < 0) {
        *reason = "bad address '" + std::string(text) + "' (one of A to Y or 0 to 6)";
        return '\0';
    }
    if (!core::AddressEnabled(location, core::AddressIndexChecked(letter))) {
        *reason = "address " + std::string(1, letter) + " is not in use at this location (in use: " +
                  AddressesInUse(location) + ")";
        return '\0';
    }
    return letter;
}

std::optional<TerminalFileName> ParseTerminalFile(const core::LocationRecord& location,
                                                  std::string_view text, bool nameRequired,
                                                  std::string* reason) {
    const std::size_t colon = text.find(':');
    TerminalFileName f;
    // Without a colon, substr(0, npos) takes the whole text as the address. "a:\LIST" gives letter
    // 'A' and name "LIST"; just one leading backslash is dropped, and the rest must pass
    // IsSafeLocalName.
    f.letter = CheckAddress(location, text.substr(0, colon), reason);
    if (!f.letter) return std::nullopt;
    std::string_view name = colon == std::string_view::npos ? std::string_view() : text.substr(colon + 1);
    if (!name.empty() && name.front() == '\\') name.remove_prefix(1);
    // "A", "A:" and "A:\" all end here with an empty name when the caller accepts an address
    // alone.
    if (name.empty() && !nameRequired) return f;
    if (!ops::IsSafeLocalName(name)) {
        *reason = name.empty() ? "no file name after '" + std::string(1, f.letter) + ":'"
                               : "unsafe file name '" + std::string(name) +
                                     "' (a name may hold no separator, drive or control character)";
        return std::nullopt;
    }
    f.name = std::string(name);
    return f;
}

}  // namespace cli
