// tarvex get, put and delete: one file copied or erased with the window's checks before it and
// the window's History lines, in the same order over the line.
#include "commands.h"

#include "copy.h"
#include "ops/decimal.h"
#include "ops/local_files.h"
#include "ops/terminal_files.h"
#include "ops/transfer.h"
#include "platform.h"
#include "session.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <filesystem>
#include <limits>
#include <memory>

namespace cli {

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

struct FileJob {
    std::string location;
    std::string first;   // get: A:NAME; put: SRC; delete: A:NAME
    std::string second;  // get: DEST (optional); put: A[:NAME]
    bool force = false;
};

bool ShowProgress(const Report& report) {
    return !report.options().quiet && !report.options().json && StderrIsTerminal();
}

// The file's size, or -1 when it cannot be measured or is beyond what a copy counts.
int64_t SizeOf(std::FILE* f) {
    if (std::fseek(f, 0, SEEK_END) != 0) return -1;
    const long size = std::ftell(f);
    std::rewind(f);
    if (size < 0 || size > std::numeric_limits<int32_t>::max()) return -1;
    return size;
}

std::string LocationDirectory(const core::LocationRecord& loc) { return std::string(core::FieldText(loc.directory)); }

// Where a file from the terminal goes: DEST as given (into it when it is a folder), else the
// location's local directory, as in the window.
std::string LocalTarget(const core::LocationRecord& loc, const std::string& dest, const std::string& name) {
    if (dest.empty()) return ops::JoinLocalPath(LocationDirectory(loc), name);
    std::error_code ec;
    if (fs::is_directory(dest, ec)) return ops::JoinLocalPath(dest, name);
    return dest;
}

int Get(Report& report, Configuration& config, const FileJob& job) {
    const core::LocationRecord* loc = NamedLocation(report, config, job.location);
    if (!loc) return kExitUsage;
    std::string reason;
    const auto file = ParseTerminalFile(*loc, job.first, true, &reason);
    if (!file) return report.fail(kExitUsage, job.location, '\0', reason);
    const std::string localPath = LocalTarget(*loc, job.second, file->name);
    std::error_code ec;
    if (fs::exists(localPath, ec) && !job.force)
        return report.fail(kExitLocalFile, job.location, file->letter, localPath + " exists (--force overwrites it)");

    Session session(report, *loc);
    if (const int code = session.open()) return code;
    const char a = file->letter;
    if (session.refusesFiles(a)) return report.worst();

    const ops::FileInfoAnswer info = ops::QueryFileInfo(session.link(), a, file->name, ops::AcknowledgeInfo::Always);
    if (!info.exists()) return session.terminalFailed(a, file->text() + " not found:", info.status);
    const int32_t total = ops::UploadTotal(info);

    std::FILE* out = std::fopen(localPath.c_str(), "wb");
    if (!out) return report.fail(kExitLocalFile, session.name(), a, "File create: " + localPath);
    const int opened = ops::OpenTerminalFileForReading(session.link(), a, file->name);
    report.exchange(session.name(), a, "UpLoad " + file->text(), std::nullopt, opened);
    if (opened != TARVEX_ACK) {
        std::fclose(out);
        fs::remove(localPath, ec);  // nothing came: no empty file is left behind
        return session.terminalFailed(a, file->text() + " not opened:", opened);
    }

    Progress progress(ShowProgress(report), file->text());
    const CopyResult copied = RunUpload(session.link(), a, out, total, progress);
    progress.finish();
    const bool closed = std::fclose(out) == 0;
    if (copied.end != CopyEnd::Done || !closed) {
        // A stop and a failed write end the same way: no partial file is left behind.
        report.exchange(session.name(), a, std::nullopt, std::string("<STOPPED>"), 0);
        fs::remove(localPath, ec);
        if (copied.end == CopyEnd::Stopped)
            return report.fail(kExitStopped, session.name(), a, file->text() + ": stopped; no partial file kept");
        if (copied.end == CopyEnd::Stalled)
            return report.fail(kExitTerminal, session.name(), a, file->text() + ": the terminal stopped sending");
        return report.fail(kExitLocalFile, session.name(), a, "File write: " + localPath);
    }
    report.result(file->text() + " -> " + localPath + " (" + std::to_string(copied.done) + " bytes)",
                  json{{"location", session.name()}, {"address", std::string(1, a)}, {"name", file->name},
                       {"file", localPath}, {"bytes", copied.done}});
    return report.worst();
}

int Put(Report& report, Configuration& config, const FileJob& job) {
    const core::LocationRecord* loc = NamedLocation(report, config, job.location);
    if (!loc) return kExitUsage;
    std::string reason;
    auto target = ParseTerminalFile(*loc, job.second, false, &reason);
    if (!target) return report.fail(kExitUsage, job.location, '\0', reason);
    if (target->name.empty()) {
        target->name = fs::path(job.first).filename().string();
        if (!ops::IsSafeLocalName(target->name))
            return report.fail(kExitUsage, job.location, target->letter, "no file name in '" + job.first + "'");
    }
    std::FILE* in = std::fopen(job.first.c_str(), "rb");
    const int64_t size = in ? SizeOf(in) : -1;
    if (size < 0) {
        if (in) std::fclose(in);
        return report.fail(kExitLocalFile, job.location, target->letter, "File read: " + job.first);
    }
    struct Closer {
        std::FILE* f;
        ~Closer() { std::fclose(f); }
    } closer{in};

    Session session(report, *loc);
    if (const int code = session.open()) return code;
    const char a = target->letter;
    if (session.refusesFiles(a)) return report.worst();

    const ops::DownloadSpace space = ops::CheckDownloadSpace(session.link(), a, target->name);
    if (space.oldCopy.inUse()) return report.fail(kExitTerminal, session.name(), a, target->text() + " is in <USE>");
    if (space.oldCopy.exists() && !job.force)
        return report.fail(kExitTerminal, session.name(), a, target->text() + " exists (--force overwrites it)");
    if (space.availableBytes < size && !job.force)
        return report.fail(kExitTerminal, session.name(), a,
                           "Not enough free disk space. (" + std::to_string(space.availableBytes) + " bytes free, " +
                               std::to_string(size) + " needed; --force tries anyway)");

    const int opened = ops::OpenTerminalFileForWriting(session.link(), a, target->name);
    report.exchange(session.name(), a, "DnLoad " + target->text(), std::nullopt, opened);
    if (opened != TARVEX_ACK) return session.terminalFailed(a, target->text() + " not opened:", opened);

    Progress progress(ShowProgress(report), target->text());
    const CopyResult copied = RunDownload(session.link(), a, in, static_cast<int32_t>(size), progress);
    progress.finish();
    if (copied.end != CopyEnd::Done) {
        report.exchange(session.name(), a, std::nullopt, std::string("<STOPPED>"), 0);
        ops::EraseTerminalFile(session.link(), a, target->name);
        if (copied.end == CopyEnd::LocalFile)
            return report.fail(kExitLocalFile, session.name(), a, "File read: " + job.first);
        if (copied.end == CopyEnd::Stopped)
            return report.fail(kExitStopped, session.name(), a, target->text() + ": stopped; the terminal file erased");
        return report.fail(kExitTerminal, session.name(), a, target->text() + ": the terminal stopped taking blocks");
    }
    const ops::FileInfoAnswer info = ops::QueryFileInfo(session.link(), a, target->name, ops::AcknowledgeInfo::Always);
    json o{{"location", session.name()}, {"address", std::string(1, a)}, {"name", target->name},
           {"file", job.first}, {"bytes", copied.done}};
    if (const auto terminalSize = ops::ReadDecimal(info.info); info.exists() && terminalSize) o["size"] = *terminalSize;
    report.result(job.first + " -> " + target->text() + " (" + std::to_string(copied.done) + " bytes)", o);
    return report.worst();
}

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
    if (status != TARVEX_ACK) return session.terminalFailed(file->letter, file->text() + " not deleted:", status);
    report.result("deleted " + file->text(),
                  json{{"location", session.name()}, {"address", std::string(1, file->letter)}, {"name", file->name},
                       {"deleted", true}});
    return report.worst();
}

}  // namespace

void AddFileCommands(CLI::App& app, Commands& commands) {
    auto get = std::make_shared<FileJob>();
    CLI::App* g = app.add_subcommand("get", "Copy a file from a terminal to the PC");
    g->add_option("location", get->location, "Location name")->required();
    g->add_option("file", get->first, "A:NAME, the terminal's file")->required();
    g->add_option("dest", get->second, "Local file or folder (default: the location's local directory)");
    g->add_flag("--force", get->force, "Overwrite an existing local file");
    commands.push_back({g, [get](Report& r, Configuration& c) { return Get(r, c, *get); }});

    auto put = std::make_shared<FileJob>();
    CLI::App* p = app.add_subcommand("put", "Copy a file from the PC to a terminal");
    p->add_option("location", put->location, "Location name")->required();
    p->add_option("src", put->first, "Local file")->required();
    p->add_option("target", put->second, "A or A:NAME (default name: the local file's)")->required();
    p->add_flag("--force", put->force, "Overwrite the terminal's file; go on when its drive looks too full");
    commands.push_back({p, [put](Report& r, Configuration& c) { return Put(r, c, *put); }});

    auto del = std::make_shared<FileJob>();
    CLI::App* d = app.add_subcommand("delete", "Delete a file on a terminal");
    d->add_option("location", del->location, "Location name")->required();
    d->add_option("file", del->first, "A:NAME, the terminal's file")->required();
    commands.push_back({d, [del](Report& r, Configuration& c) { return Delete(r, c, *del); }});
}

}  // namespace cli
