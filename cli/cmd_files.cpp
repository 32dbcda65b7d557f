// tarvex get, put and delete: one file copied or erased with the window's checks before it and
// the window's History lines, in the same order over the line.
#include "commands.h"

#include "copy.h"
#include "core/address.h"
#include "core/platform.h"
#include "ops/decimal.h"
#include "ops/local_files.h"
#include "ops/local_write.h"
#include "ops/terminal_files.h"
#include "ops/transfer.h"
#include "platform.h"
#include "session.h"
#include "stop.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace cli {

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The three commands share this shape, but AddFileCommands gives each its own instance. get and
// put fill names, delete fills first, and force stays false for delete, which registers no such
// flag.
struct FileJob {
    std::string location;
    std::vector<std::string> names;  // get: A:NAME (or a pattern) [DEST]; put: SRC... A[:NAME]
    std::string first;               // delete: A:NAME
    bool force = false;
};

// The terminal test is on stderr, so redirecting stdout does not by itself turn progress off.
// Quiet and JSON output turn it off even at a terminal.
bool ShowProgress(const Report& report) {
    return !report.options().quiet && !report.options().json && StderrIsTerminal();
}

// The file's size, or -1 when it cannot be measured or is beyond what a copy counts.
int64_t SizeOf(std::FILE* f) {
    // Measuring moves the file position to the end; the rewind puts it back at the first byte,
    // because PutOne goes on to send from this same handle.
    if (std::fseek(f, 0, SEEK_END) != 0) return -1;
    const long size = std::ftell(f);
    std::rewind(f);
    // This cap lets PutOne narrow the size to int32_t without loss: 2147483647 bytes pass, one
    // more gives -1. An empty file gives 0 and counts as measured.
    if (size < 0 || size > std::numeric_limits<int32_t>::max()) return -1;
    return size;
}

std::string LocationDirectory(const core::LocationRecord& loc) { return std::string(core::FieldText(loc.directory)); }

// Where a file from the terminal goes: into folder when one is given, DEST as given (into it
// when it is a folder), else the location's local directory, as in the window.
std::string LocalTarget(const core::LocationRecord& loc, const std::string& dest, const std::string& name) {
    // With name A.TXT: an empty dest gives A.TXT in the location's directory, an existing folder
    // "out" gives A.TXT inside it, and "new.txt" is returned as it stands. The error_code overload
    // below makes an unreadable or absent dest read as "no folder" instead of throwing.
    if (dest.empty()) return ops::JoinLocalPath(LocationDirectory(loc), name);
    std::error_code ec;
    if (fs::is_directory(dest, ec)) return ops::JoinLocalPath(dest, name);
    return dest;
}

// "B:X", "b:\X": an address letter and a colon, as a terminal's file is named. A local path that
// reads so would be taken for a second terminal file.
bool NamesTerminalFile(std::string_view text) {
    // The length test comes first so that text[0] and text[1] exist. UpperAddress folds the case,
    // so "b:x" and "B:X" get the same answer, and a colon after a character that is no address
    // leaves the text a local path.
    return text.size() >= 2 && text[1] == ':' && core::AddressIndexChecked(UpperAddress(text[0])) >= 0;
}

bool IsPattern(std::string_view name) { return name.find_first_of("*?") != std::string_view::npos; }

// '*' any run of characters, '?' one; without regard to case, as terminal names compare.
bool Matches(std::string_view pattern, std::string_view name) {
    // Folds a to z and nothing else, without the C locale, so bytes outside ASCII must match
    // exactly.
    const auto up = [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; };
    // p and n walk the pattern and the name. star remembers where the latest '*' stands, and mark
    // how far into the name that '*' reaches, which is all the state needed to back up without
    // recursion.
    std::size_t p = 0, n = 0, star = std::string_view::npos, mark = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || up(pattern[p]) == up(name[n]))) {
            ++p, ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            // The '*' is first tried as an empty run: the pattern moves past it while n stays
            // where it is.
            star = p++;
            mark = n;
        } else if (star != std::string_view::npos) {
            // On a mismatch the latest '*' takes one more character and the rest of the pattern is
            // tried again. With "*.TXT" and "A.B.TXT", the first '.' matches but 'T' fails against
            // 'B', so the '*' grows from "A" to "A.B" and ".TXT" then fits. Earlier stars need no
            // second try, since the latest one can absorb whatever they would.
            p = star + 1;
            n = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    // The name is used up here, so the pattern matches only if nothing but stars was left of it:
    // "A*" matches "A", "A?" does not.
    return p == pattern.size();
}

// One file from the terminal into localPath, through a temporary file beside it that takes
// its place only when whole: a stop, a full disk or a failing line leave the old file as it was.
int GetOne(Report& report, Session& session, char a, const std::string& name, const std::string& localPath,
           bool force) {
    const std::string text = std::string(1, a) + ":\\" + name;
    // Get makes this test before the line opens only for a single file. Names found through a
    // pattern meet it here for the first time, so it must stay in both places.
    if (core::IsDeviceFileName(localPath))
        return report.fail(kExitLocalFile, session.name(), a, core::DeviceFileNameText(localPath));
    // Tested before the terminal is asked anything, so an existing local file costs no exchange.
    // In a pattern copy this skips the one file and Get's loop goes on to the next.
    if (ops::LocalPathTaken(localPath) && !force)
        return report.fail(kExitLocalFile, session.name(), a, localPath + " exists (--force overwrites it)");
    // Existence is settled before the local temporary file is made. The same answer also supplies
    // the expected total, from which the bound handed to the copy is worked out.
    const ops::FileInfoAnswer info = ops::QueryFileInfo(session.link(), a, name, ops::AcknowledgeInfo::Always);
    if (!info.exists()) return session.terminalFailed(a, text + " not found:", info.status);
    const int32_t total = ops::UploadTotal(info);
    const int64_t bound = ops::UploadBound(session.link(), a, total);

    // Created before the terminal file is opened, so a folder that cannot be written to ends the
    // command without leaving a file open on the terminal.
    ops::LocalFileReplacement out;
    if (!out.create(localPath))
        return report.fail(kExitLocalFile, session.name(), a,
                           "File create: " + localPath + " (" + core::SystemErrorText(errno) + ")");
    // The status is written to the History before it is tested, so a refused open shows there as
    // well as a granted one.
    const int opened = ops::OpenTerminalFileForReading(session.link(), a, name);
    report.exchange(session.name(), a, "UpLoad " + text, std::nullopt, opened);
    if (opened != TARVEX_ACK) return session.terminalFailed(a, text + " not opened:", opened, true);

    Progress progress(ShowProgress(report), text);
    ops::CopyRun copy = ops::CopyRun::Upload(session.link(), a, out.file(), total, bound, CopyRulesOfCli());
    const CopyResult copied = RunCopy(session.link(), copy, progress);
    progress.finish();
    // The short circuit matters: commit() runs only for a whole copy, so a partial one can't
    // replace the old file. placed is also false when the copy was whole but commit() failed.
    const bool placed = copied.whole() && out.commit();
    if (!placed) {
        // Whatever ended it, the old file stays as it was and no partial file is left.
        out.discard();
        report.exchange(session.name(), a, std::nullopt, std::string("<STOPPED>"), 0);
        // The causes are told apart in order: a stop first, then a local failure, then whatever
        // the copy gives as its reason.
        if (copied.stopped)
            return report.fail(kExitStopped, session.name(), a, text + ": stopped; no partial file kept");
        // Reaching this point with a whole copy means that commit() failed, which is why whole()
        // counts as a local file error here.
        if (copied.whole() || copied.end == ops::CopyRun::Outcome::LocalFailed)
            return report.fail(kExitLocalFile, session.name(), a, "File write: " + localPath);
        return session.copyFailed(a, text + ": " + copied.reason + "; the local file was left as it was");
    }
    // The byte count is what the copy moved, not the total the terminal announced beforehand.
    report.result(text + " -> " + localPath + " (" + std::to_string(copied.done) + " bytes)",
                  json{{"type", "get"}, {"location", session.name()}, {"address", std::string(1, a)},
                       {"name", name}, {"file", localPath}, {"bytes", copied.done}});
    return kExitOk;
}

// Works in two halves. Arguments and local paths are checked first, so a mistake in them is
// reported without opening the line; then the session opens, the list of names is built and GetOne
// copies them one by one.
int Get(Report& report, Configuration& config, const FileJob& job) {
    const core::LocationRecord* loc = NamedLocation(report, config, job.location);
    if (!loc) return kExitUsage;
    // Two names are expected at most, and the second must be local. "B:A.TXT B:B.TXT" would
    // otherwise be read as one terminal file and an odd destination.
    if (job.names.size() > 2 || (job.names.size() == 2 && NamesTerminalFile(job.names[1])))
        return report.fail(kExitUsage, job.location, '\0',
                           "a second terminal file '" + job.names.back() +
                               "': give one terminal file or a pattern ('B:*.TXT'), then a local file or folder");
    std::string reason;
    // The same true is passed by Delete, while Put passes false and copes with an empty name. Here
    // the name is used at once as a file or a pattern.
    const auto file = ParseTerminalFile(*loc, job.names[0], true, &reason);
    if (!file) return report.fail(kExitUsage, job.location, '\0', reason);
    const std::string dest = job.names.size() == 2 ? job.names[1] : std::string();
    const bool pattern = IsPattern(file->name);
    // Windows would write the copy into a device (NUL, COM1, ...) and report it done.
    if (!pattern && core::IsDeviceFileName(LocalTarget(*loc, dest, file->name)))
        return report.fail(kExitLocalFile, job.location, file->letter,
                           core::DeviceFileNameText(LocalTarget(*loc, dest, file->name)));
    std::error_code ec;
    // A pattern may match several files, and with a plain path as dest each would land on the same
    // one. An empty dest is fine, since the location's directory is then the folder.
    if (pattern && !dest.empty() && !fs::is_directory(dest, ec))
        return report.fail(kExitUsage, job.location, file->letter, "a pattern copies into a folder: " + dest +
                                                                      " is none");
    // GetOne repeats this test; making it here as well spares opening the line for a single file
    // that would be refused anyway.
    if (!pattern && ops::LocalPathTaken(LocalTarget(*loc, dest, file->name)) && !job.force)
        return report.fail(kExitLocalFile, job.location, file->letter,
                           LocalTarget(*loc, dest, file->name) + " exists (--force overwrites it)");

    Session session(report, *loc);
    if (const int code = session.open()) return code;
    const char a = file->letter;
    if (session.refusesFiles(a)) return report.worst();
    std::vector<std::string> names;
    if (!pattern) {
        names.push_back(file->name);
    } else {
        // The search runs to its end before the first copy starts, so its requests don't mix with
        // those of a copy on the same link. Matching is done here on the PC, against each name the
        // search yields.
        ops::TerminalFileSearch search(session.link(), a);
        for (std::string n; search.next(n);)
            if (Matches(file->name, n)) names.push_back(n);
        // A pattern without a match is a failure, not an empty success, so a script sees it in the
        // exit code.
        if (names.empty())
            return report.fail(kExitTerminal, session.name(), a, "no file on the terminal matches " + file->text());
    }
    for (const std::string& name : names) {
        // Catches a stop that arrives between two files; one that arrives during a copy is handled
        // in GetOne. Files already copied stay.
        if (StopRequested()) return report.fail(kExitStopped, session.name(), a, "stopped before " + name);
        // A name the terminal reported becomes a local path only when it stays in the folder.
        if (!ops::IsSafeLocalName(name)) {
            // One bad name is reported and skipped. The copies of the others go on, and the
            // failure still counts in report.worst() at the end.
            report.fail(kExitTerminal, session.name(), a, "unsafe file name '" + name + "' passed over");
            continue;
        }
        // The return value is dropped on purpose of the loop's design: a file that fails doesn't
        // end the run, and the exit code comes from report.worst().
        GetOne(report, session, a, name, LocalTarget(*loc, dest, name), job.force);
    }
    return report.worst();
}

// Why a local file to be sent cannot be read: the system's reason, or what stands there instead.
std::string UnreadableReason(const std::string& path) {
    // A missing path and a folder are tested before ec, so they get plain words even when ec is
    // set too. What remains without an error is something like a pipe or a device.
    std::error_code ec;
    const fs::file_status st = fs::status(path, ec);
    if (st.type() == fs::file_type::not_found) return "no such file";
    if (st.type() == fs::file_type::directory) return "a folder, not a file";
    if (ec) return ec.message();
    return "not a regular file";
}

// One local file to the terminal as name.
int PutOne(Report& report, Session& session, char a, const std::string& source, const std::string& name, bool force) {
    const std::string text = std::string(1, a) + ":\\" + name;
    // Binary mode keeps the bytes as they are; text mode on Windows would translate line ends and
    // make the count differ from the measured size.
    std::FILE* in = std::fopen(source.c_str(), "rb");
    // A failed fopen and a file that can't be measured both become -1, so one branch reports them.
    const int64_t size = in ? SizeOf(in) : -1;
    if (size < 0) {
        // The text is taken before fclose, which may itself change errno.
        const std::string reason = core::SystemErrorText(errno);
        if (in) std::fclose(in);
        return report.fail(kExitLocalFile, session.name(), a, "File read: " + source + " (" + reason + ")");
    }
    // From here on every return closes the file. It is declared after the branch above, which does
    // its own closing, and before the CopyRun, so the handle outlives the copy that reads from it.
    struct Closer {
        std::FILE* f;
        ~Closer() { std::fclose(f); }
    } closer{in};

    const ops::DownloadSpace space = ops::CheckDownloadSpace(session.link(), a, name);
    // --force does not lift this refusal: it is tested without force, and before the two tests
    // that force can pass.
    if (space.oldCopy.inUse()) return report.fail(kExitTerminal, session.name(), a, text + " is in <USE>");
    if (space.oldCopy.exists() && !force)
        return report.fail(kExitTerminal, session.name(), a, text + " exists (--force overwrites it)");
    // Equal sizes pass: 1200 bytes free for a file of 1200 is enough, 1199 is refused unless
    // forced.
    if (space.availableBytes < size && !force)
        return report.fail(kExitTerminal, session.name(), a,
                           "Not enough free disk space. (" + std::to_string(space.availableBytes) + " bytes free, " +
                               std::to_string(size) + " needed; --force tries anyway)");

    const int opened = ops::OpenTerminalFileForWriting(session.link(), a, name);
    report.exchange(session.name(), a, "DnLoad " + text, std::nullopt, opened);
    if (opened != TARVEX_ACK) return session.terminalFailed(a, text + " not opened:", opened, true);

    Progress progress(ShowProgress(report), text);
    // The cast cannot overflow, because SizeOf turns larger files away.
    ops::CopyRun copy = ops::CopyRun::Download(session.link(), a, in, static_cast<int32_t>(size), CopyRulesOfCli());
    const CopyResult copied = RunCopy(session.link(), copy, progress);
    progress.finish();
    if (!copied.whole()) {
        report.exchange(session.name(), a, std::nullopt, std::string("<STOPPED>"), 0);
        // The terminal file has been opened for writing by now, so a broken copy leaves something
        // there to clear up. YES and NO both count as erased in the message; with other statuses
        // the user is told how to delete the rest.
        const int erased = ops::EraseTerminalFile(session.link(), a, name);
        // A part of the file left on the terminal, open and in <USE>, is said plainly: only a
        // delete once the line is back removes it.
        const std::string left = erased == TARVEX_YES || erased == TARVEX_NO
                                     ? std::string("the terminal file erased")
                                     : "a partial " + text + " may be left on the terminal in <USE> (tarvex delete " +
                                           session.name() + " " + std::string(1, a) + ":" + name + " once the line is back)";
        // A local read failure is reported ahead of a stop or a copy failure, and each of the
        // three messages ends with what became of the terminal's file.
        if (copied.end == ops::CopyRun::Outcome::LocalFailed)
            return report.fail(kExitLocalFile, session.name(), a, "File read: " + source + "; " + left);
        if (copied.stopped) return report.fail(kExitStopped, session.name(), a, text + ": stopped; " + left);
        return session.copyFailed(a, text + ": " + copied.reason + "; " + left);
    }
    // The terminal is asked for its own view of the new file after the copy. This only adds to the
    // result: without a usable answer the put still succeeds and the JSON lacks "size".
    const ops::FileInfoAnswer info = ops::QueryFileInfo(session.link(), a, name, ops::AcknowledgeInfo::Always);
    json o{{"type", "put"}, {"location", session.name()}, {"address", std::string(1, a)}, {"name", name},
           {"file", source}, {"bytes", copied.done}};
    if (const auto terminalSize = ops::ReadDecimal(info.info); info.exists() && terminalSize) o["size"] = *terminalSize;
    report.result(source + " -> " + text + " (" + std::to_string(copied.done) + " bytes)", o);
    return kExitOk;
}

// Everything local is checked for all sources before the session opens, so a missing third file
// stops the command before the first one is sent.
int Put(Report& report, Configuration& config, const FileJob& job) {
    const core::LocationRecord* loc = NamedLocation(report, config, job.location);
    if (!loc) return kExitUsage;
    // The command line already asks for two names; this guard also keeps back() and end() - 1
    // below valid for a shorter list.
    if (job.names.size() < 2) return report.fail(kExitUsage, job.location, '\0', "put needs a local file and A or A:NAME");
    const std::vector<std::string> sources(job.names.begin(), job.names.end() - 1);
    std::string reason;
    auto target = ParseTerminalFile(*loc, job.names.back(), false, &reason);
    if (!target) return report.fail(kExitUsage, job.location, '\0', reason);
    // One NAME can't serve several files, as each would replace the one before. "x.txt y.txt B"
    // passes, "x.txt y.txt B:Z.TXT" does not.
    if (sources.size() > 1 && !target->name.empty())
        return report.fail(kExitUsage, job.location, target->letter,
                           "several files go to an address (" + std::string(1, target->letter) + "), under their own names");
    std::vector<std::pair<std::string, std::string>> copies;  // local file, terminal name
    for (const std::string& source : sources) {
        // With a bare address the source's last path part becomes the terminal name: "out/A.TXT"
        // gives "A.TXT", while "out/" has an empty one.
        std::string name = target->name.empty() ? fs::path(source).filename().string() : target->name;
        if (!ops::IsSafeLocalName(name))
            return report.fail(kExitUsage, job.location, target->letter, "no file name in '" + source + "'");
        std::error_code ec;
        if (!fs::is_regular_file(source, ec))
            return report.fail(kExitLocalFile, job.location, target->letter,
                               "File read: " + source + " (" + UnreadableReason(source) + ")");
        copies.emplace_back(source, name);
    }

    Session session(report, *loc);
    if (const int code = session.open()) return code;
    const char a = target->letter;
    if (session.refusesFiles(a)) return report.worst();
    for (const auto& [source, name] : copies) {
        if (StopRequested()) return report.fail(kExitStopped, session.name(), a, "stopped before " + source);
        // As in Get, a failed file doesn't keep the rest from being sent; report.worst() carries
        // the failure to the exit code.
        PutOne(report, session, a, source, name, job.force);
    }
    return report.worst();
}

// No query goes ahead of the delete: the terminal's own status decides, and a missing file shows
// up as a status other than ACK. The name is used as parsed, without expanding a pattern.
int Delete(Report& report, Configuration& config, const FileJob& job) {
    const core::LocationRecord* loc = NamedLocation(report, config, job.location);
    if (!loc) return kExitUsage;
    std::string reason;
    const auto file = ParseTerminalFile(*loc, job.first, true, &reason);
    if (!file) return report.fail(kExitUsage, job.location, '\0', reason);
    Session session(report, *loc);
    if (const int code = session.open()) return code;
    const int status = ops::DeleteTerminalFile(session.link(), file->letter, file->name);
    report.exchange(session.name(), file->letter, "Delete " + file->text(), std::nullopt, status);
    if (status != TARVEX_ACK) return session.terminalFailed(file->letter, file->text() + " not deleted:", status, true);
    report.result("deleted " + file->text(),
                  json{{"type", "delete"}, {"location", session.name()}, {"address", std::string(1, file->letter)},
                       {"name", file->name}, {"deleted", true}});
    return report.worst();
}

}  // namespace

// CLI11 writes into the job's fields when it parses, and the command runs later still, both after
// this function has returned. The shared_ptr captured by each lambda keeps the fields alive until
// then.
void AddFileCommands(CLI::App& app, Commands& commands) {
    auto get = std::make_shared<FileJob>();
    CLI::App* g = app.add_subcommand("get", "Copy a file from a terminal to the PC");
    g->add_option("location", get->location, "Location name")->required();
    g->add_option("file", get->names,
                  "A:NAME, the terminal's file, or a pattern ('B:*.TXT'); then DEST, a local file or folder "
                  "(default: the location's local directory)")
        ->required()
        ->expected(1, 2);
    g->add_flag("--force", get->force, "Overwrite an existing local file");
    commands.push_back({g, [get](Report& r, Configuration& c) { return Get(r, c, *get); }});

    auto put = std::make_shared<FileJob>();
    CLI::App* p = app.add_subcommand("put", "Copy a file from the PC to a terminal");
    p->add_option("location", put->location, "Location name")->required();
    // Sources and target arrive in one list, since their number is open; Put takes the last as the
    // target and the rest as sources.
    p->add_option("files", put->names,
                  "The local file (or several), then A or A:NAME (default name: the local file's; several "
                  "files keep their own names)")
        ->required()
        ->expected(2, -1);
    p->add_flag("--force", put->force, "Overwrite the terminal's file; go on when its drive looks too full");
    commands.push_back({p, [put](Report& r, Configuration& c) { return Put(r, c, *put); }});

    auto del = std::make_shared<FileJob>();
    CLI::App* d = app.add_subcommand("delete", "Delete a file on a terminal");
    d->add_option("location", del->location, "Location name")->required();
    d->add_option("file", del->first, "A:NAME, the terminal's file")->required();
    commands.push_back({d, [del](Report& r, Configuration& c) { return Delete(r, c, *del); }});
}

}  // namespace cli
