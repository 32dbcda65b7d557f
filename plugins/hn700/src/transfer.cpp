// The two arrows of the panel: "->" copies a terminal file to the PC, "<-" a local file to the
// terminal, with the portable terminal's rules for MAIN.EXE, MAIN.___ and VORNA.TAB.
#include "hn700_window.h"
#include "core/platform.h"
#include "ui/line_call.h"
#include "progress_dialog.h"

#include "core/text_case.h"
#include "kit/list_kit.h"
#include "ops/acknowledge.h"
#include "ops/local_files.h"
#include "ops/local_write.h"
#include "ops/terminal_files.h"
#include "ops/transfer.h"
#include "ui/exchange_lines.h"
#include "ui/exchange_refresh.h"
#include "ui/line_list.h"
#include "ui/message_box.h"

#include <QThread>

#include <filesystem>

namespace hn700 {

namespace {

const QChar kTab(QLatin1Char('\t'));
const QChar kVt(QLatin1Char('\v'));
// The length is passed along because a string_view need not end in a zero byte.
QString Name(std::string_view name) { return QString::fromLatin1(name.data(), qsizetype(name.size())); }
const QString kMainExe() { return Name(ops::kMainExe); }
const QString kMainInfo() { return Name(ops::kMainInfo); }

// The start of a terminal list line: 'A' gives "A:\", three characters, which onUpload skips to
// reach the name.
QString Prefix(char letter) { return QString(QLatin1Char(letter)) + QStringLiteral(":\\"); }
bool Same(const QString& a, const QString& b) { return core::SameNoCase(ui::ToBytes(a), ui::ToBytes(b)); }

void Error(QWidget* owner, const QString& text) {
    ui::MessageBox(owner, text, QStringLiteral("Error"), ui::Buttons::Ok, ui::Icon::Error);
}

void Wait(int ms) {
    // A negative value would turn into a huge unsigned sleep, so only positive waits are carried
    // out. The sleep blocks the calling thread.
    if (ms > 0) QThread::msleep(static_cast<unsigned long>(ms));
}

// Turns a dialog result into the status for the History. A stop and a local failure both give 0,
// so the callers look at the result again to log which of the two it was.
int StatusOf(int result) {
    switch (result) {
        case ui::IdOk: return TARVEX_ACK;
        case ui::IdCancel:
        case ProgressDialog::kLocalFailure: return 0;
        case ProgressDialog::kRetryLimitReached: return TARVEX_TIMEOUT;
        default: return TARVEX_ERROR;
    }
}

QString LastComponent(const std::string& path) {
    return ui::FromBytes(std::filesystem::path(path).filename().string());
}

}  // namespace

// ---- upload ------------------------------------------------------------------------------

void Hn700Window::onUpload() {
    // Checks the name, asks the terminal about the file, settles the local path and only then
    // creates the output, so a refusal at an earlier step leaves nothing to clean up.
    QString line;
    if (kit::GetListSelection(terminalList(), &line, true) < 0) return;
    const int vt = line.indexOf(kVt);
    // The name lies between the three-character prefix and the vertical tab. In "A:\VORNA.TAB"
    // followed by the tab at index 12, mid(3, 9) gives "VORNA.TAB"; an index below 3 (or -1 for no
    // tab) cannot hold the prefix.
    if (vt < 3) return;
    const char letter = line.at(0).toLatin1();
    const std::string listed = ui::ToBytes(line.mid(3, vt - 3));
    const ops::PortableKind kind = ops::KindOfName(listed);
    const std::string bytes = ops::TerminalNameOf(kind, listed);
    const QString name = ui::FromBytes(bytes);
    // A name the terminal reported never leaves the local directory.
    if (!ops::IsSafeLocalName(bytes)) {
        Error(this, QStringLiteral("File create"));
        return;
    }
    PortableTransfer t;
    t.letter = letter;
    t.terminalName = name;
    t.localPath = ops::JoinLocalPath(directory(), bytes);
    if (core::IsDeviceFileName(t.localPath)) {
        Error(this, ui::FromBytes(core::DeviceFileNameText(t.localPath)));
        return;
    }

    const ops::FileInfoAnswer info =
        ui::RunLineCall([&] { return ops::QueryFileInfo(link(), letter, bytes, ops::AcknowledgeInfo::Always, ops::kPortablePause); });
    t.total = ops::UploadTotal(info);
    if (info.status != TARVEX_YES) {
        Error(this, Prefix(letter) + name);
        return;
    }
    // A file of no announced size is still read no further than its drive holds.
    t.bound = ui::RunLineCall([&] { return ops::UploadBound(link(), letter, t.total); });
    // Save As rewrites t.localPath in place, so it has to come before the overwrite question and
    // the creation of the output, which both use the final path.
    if (kind == ops::PortableKind::Application && RunSaveAs(this, name, t.localPath) != ui::IdOk) return;
    // Anything there is asked about, a link too (whether its target exists or not).
    if (ops::LocalPathTaken(t.localPath) &&
        ui::MessageBox(this, ui::FromBytes(t.localPath), QStringLiteral("Overwrite..."), ui::Buttons::OkCancel,
                       ui::Icon::Question, 2) != ui::IdOk)
        return;
    // The copy goes into a file beside the old one and replaces it only when whole.
    ops::LocalFileReplacement output;
    if (!output.create(t.localPath)) {
        Error(this, QStringLiteral("File create"));
        return;
    }
    // Both pointers are borrowed from output, which lives until this method returns. UploadFile
    // discards the output and clears localFile on each of its paths.
    t.output = &output;
    t.localFile = output.file();
    // The conversion opens the file by its path, so it is offered only after UploadFile has
    // committed the copy there.
    if (UploadFile(t) && kind == ops::PortableKind::Vorna) OfferVornaConversion(t.localPath);
}

// Runs the copy into the prepared output, then commits or discards it, updates the local list and
// logs. True only for a whole copy that was also put in place.
bool Hn700Window::UploadFile(PortableTransfer& t) {
    const int open = ui::RunLineCall([&] { return ops::OpenTerminalFileForReading(link(), t.letter, ui::ToBytes(t.terminalName), ops::kPortablePause); });
    if (open != TARVEX_ACK) {
        t.output->discard();
        t.localFile = nullptr;
        Error(this, t.terminalName);
        return false;
    }
    t.retryLimit = 2;
    t.done = 0;
    restoreIfMinimised();
    int result;
    {
        ProgressDialog d(this, link(), t, ProgressDialog::Mode::Upload);
        result = d.exec();
    }
    // Only a whole copy takes the old file's place; a copy that could not be put there failed
    // as a write does.
    if (result == ui::IdOk && !t.output->commit()) {
        Error(this, QStringLiteral("File write"));
        // Changing the result here makes the rest follow the failure path: no list line, status 0
        // and a "File write" entry.
        result = ProgressDialog::kLocalFailure;
    }
    // Reached on success too, after the commit; on a stop or failure it drops the partial copy,
    // and the old file keeps its place.
    t.output->discard();
    t.localFile = nullptr;
    Wait(timing_.afterTransferWaitMs);
    if (result == ui::IdOk) {
        // The line for an older file of this name goes first, so the list does not keep its
        // outdated details beside the new ones.
        RemoveLocalLine(LastComponent(t.localPath));
        const std::string local = ui::LocalLineOfPath(t.localPath);
        if (!local.empty()) PutListLine(localList(), ui::FromBytes(local));
    }
    const int status = StatusOf(result);
    Log(QStringLiteral("UpLoad ") + Prefix(t.letter) + t.terminalName, std::nullopt, status);
    // Status 0 alone does not say what happened, so a second entry names the local failure or the
    // stop.
    if (status == 0)
        Log(std::nullopt, result == ProgressDialog::kLocalFailure ? QStringLiteral("File write")
                                                                 : QStringLiteral("<STOPPED>"), 0);
    return status == TARVEX_ACK;
}

// ---- download ----------------------------------------------------------------------------

void Hn700Window::onDownload() {
    // Decides the kind of the local file, opens it, clears the target on the terminal and hands
    // over to DownloadFile or DownloadApplication. Once openLocal has succeeded, each way out has
    // to close t.localFile, here or in the method called.
    QString localLine, terminalLine;
    if (kit::GetListSelection(localList(), &localLine, true) < 0) return;
    if (kit::GetListSelection(terminalList(), &terminalLine, true) < 0) return;
    const char letter = terminalLine.at(0).toLatin1();
    const int tab = localLine.indexOf(kTab);
    // Refuses both a line without a tab (-1) and one with an empty name (0).
    if (tab <= 0) return;
    const QString name = localLine.left(tab);
    PortableTransfer t;
    t.letter = letter;
    t.localPath = ops::JoinLocalPath(directory(), ui::ToBytes(name));
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    // Keeps the dot: "TEST.EXE" gives ".EXE", and a name without a dot gives an empty extension.
    const QString extension = dot >= 0 ? name.mid(dot) : QString();
    const QString local = ui::FromBytes(t.localPath);

    auto openLocal = [&]() {
        t.localFile = std::fopen(t.localPath.c_str(), "rb");
        if (!t.localFile) Error(this, local);
        return t.localFile != nullptr;
    };
    ops::PortableKind kind = ops::PortableKind::Plain;
    if (Same(name, ui::FromBytes(std::string(ops::kVornaFile)))) {
        if (!LocalVornaValid(t.localPath)) {
            ui::MessageBox(this, local, QStringLiteral("Wrong Format of Vorna on "), ui::Buttons::Ok, ui::Icon::Error);
            return;
        }
        kind = ops::PortableKind::Vorna;
    } else if (Same(extension, QStringLiteral(".EXE")) || Same(extension, QStringLiteral(".BIN"))) {
        const QString m = local + QLatin1Char('\n') + QStringLiteral("can not be executed on HN700");
        // Also receives image_, which DownloadApplication sends from and DownloadFile uses for the
        // list text. A runnable .EXE or .BIN becomes an Application; any other .EXE is refused,
        // while any other .BIN may go on as a Plain file if the user agrees.
        if (ops::CheckApplicationImage(t.localPath, &image_) == ops::kImageRunnable) {
            kind = ops::PortableKind::Application;
        } else if (Same(extension, QStringLiteral(".EXE"))) {
            Error(this, m);
            return;
        } else if (ui::MessageBox(this, m + QLatin1Char('\n') + QStringLiteral("Continue?"), QStringLiteral("Error"),
                                  ui::Buttons::OkCancel, ui::Icon::Question) != ui::IdOk) {
            return;
        }
    }
    if (!openLocal()) return;
    const std::string bytes = ui::ToBytes(name);
    const ops::TargetState state = ui::RunLineCall([&] { return ops::QueryDownloadTarget(link(), letter, kind, bytes); });
    if (state.inUse()) {
        std::fclose(t.localFile);
        Error(this, local);
        return;
    }
    // On false the local file is already closed, so a bare return is enough.
    if (state.present() && !eraseBeforeDownload(t, state)) return;
    if (kind == ops::PortableKind::Application) {
        DownloadApplication(t);
        return;
    }
    t.terminalName = ui::FromBytes(ops::TerminalNameOf(kind, bytes));
    DownloadFile(t);
}

// Asks, then deletes what stands in the way of the download. True leaves t.localFile open for the
// copy; false means it was closed and set to null by abandon().
bool Hn700Window::eraseBeforeDownload(PortableTransfer& t, const ops::TargetState& state) {
    const std::string localName = std::filesystem::path(t.localPath).filename().string();
    const QString target = ui::FromBytes(ops::EraseTargetOf(state, localName));
    const QString local = ui::FromBytes(t.localPath);
    auto abandon = [&]() {
        std::fclose(t.localFile);
        t.localFile = nullptr;
        return false;
    };
    if (ui::MessageBox(this, QStringLiteral("Delete file before Download\n") + Prefix(t.letter) + target,
                       QStringLiteral("Deleting..."), ui::Buttons::OkCancel, ui::Icon::Question, 2) != ui::IdOk)
        return abandon();
    const int status = ui::RunLineCall([&] { return ops::DeleteTerminalFile(link(), t.letter, ui::ToBytes(target), ops::kPortablePause); });
    // The list follows the terminal: the line goes only once the delete is acknowledged, while the
    // log entry below is written for any status.
    if (status == TARVEX_ACK) RemoveTerminalLine(Prefix(t.letter) + target);
    Log(QStringLiteral("Delete ") + Prefix(t.letter) + target, std::nullopt, status);
    if (status != TARVEX_ACK) {
        Error(this, local);
        return abandon();
    }
    // For some targets the application information has to go as well. ApplicationInfoGone judges
    // the status, and a download does not start while the information remains.
    if (state.erasesInformationToo()) {
        const int info = ui::RunLineCall([&] { return ops::EraseApplicationInfo(link(), t.letter); });
        Log(QStringLiteral("Delete ") + Prefix(t.letter) + kMainInfo(), std::nullopt, info);
        if (!ops::ApplicationInfoGone(info)) {
            Error(this, local);
            return abandon();
        }
    }
    return true;
}

// Sends the open local file under t.terminalName and closes it on every path, so callers must not
// touch t.localFile afterwards.
bool Hn700Window::DownloadFile(PortableTransfer& t) {
    const std::string name = ui::ToBytes(t.terminalName);
    const int open = ui::RunLineCall([&] { return ops::OpenTerminalFileForWriting(link(), t.letter, name, ops::kPortablePause); });
    if (open != TARVEX_ACK) {
        std::fclose(t.localFile);
        t.localFile = nullptr;
        Error(this, t.terminalName);
        return false;
    }
    std::fseek(t.localFile, 0, SEEK_END);
    const long length = std::ftell(t.localFile);
    // Back to the start after measuring, or the copy would begin at the end of the file.
    std::fseek(t.localFile, 0, SEEK_SET);
    // ftell gives -1 on failure, which becomes a total of 0. The limit is applied before the cast:
    // where long has 64 bits, 3000000000 becomes 2147483647 instead of wrapping to a negative
    // number.
    t.total = length < 0 ? 0 : static_cast<std::int32_t>(std::min<long>(length, INT32_MAX));
    t.retryLimit = 2;
    t.done = 0;
    restoreIfMinimised();
    int result;
    {
        ProgressDialog d(this, link(), t, ProgressDialog::Mode::Download);
        result = d.exec();
    }
    std::fclose(t.localFile);
    t.localFile = nullptr;
    Wait(timing_.afterTransferWaitMs);
    const QString sum = ui::FromBytes(ops::ApplicationListInfo(image_));
    QString lineText;
    // An ordinary file gets a line with what the terminal reports now, whatever the result of the
    // copy. For the application, the program's line replaces the information line on success;
    // otherwise the information line is put back, since only the information arrived.
    if (!Same(t.terminalName, kMainExe())) {
        lineText = Prefix(t.letter) + t.terminalName + kVt +
                   ui::FromBytes(ui::RunLineCall([&] { return ops::InformationAfterDownload(link(), t.letter, name); }));
    } else if (result == ui::IdOk) {
        RemoveTerminalLine(Prefix(t.letter) + kMainInfo());
        lineText = Prefix(t.letter) + kMainExe() + kVt + sum;
    } else {
        lineText = Prefix(t.letter) + kMainInfo() + kVt + sum;
    }
    PutListLine(terminalList(), lineText);
    const int status = StatusOf(result);
    Log(QStringLiteral("DnLoad ") + Prefix(t.letter) + t.terminalName, std::nullopt, status);
    if (status == 0)
        Log(std::nullopt, result == ProgressDialog::kLocalFailure ? QStringLiteral("File read")
                                                                 : QStringLiteral("<STOPPED>"), 0);
    return status == TARVEX_ACK;
}

// Sends an application in two parts: its information from image_ first, then the program through
// DownloadFile. The program is sent only when the terminal has taken the information.
bool Hn700Window::DownloadApplication(PortableTransfer& t) {
    // The terminal takes its time over the application's information: the wait runs beside
    // the window, not in it.
    const bool taken = ui::RunLineCall([&] {
        // The && keeps the order: the wait starts only after the information was acknowledged.
        return ops::SendApplicationInfo(link(), t.letter, image_) == TARVEX_ACK &&
               ops::WaitForApplicationInfo(link(), t.letter, {500, timing_.applicationWaitLimitMs}) == TARVEX_YES;
    });
    if (!taken) {
        std::fclose(t.localFile);
        t.localFile = nullptr;
        return false;
    }
    // Stands for the application while the program is on its way; DownloadFile swaps it for the
    // program's line when the copy is whole.
    PutListLine(terminalList(), Prefix(t.letter) + kMainInfo() + kVt + ui::FromBytes(ops::ApplicationListInfo(image_)));
    Log(QStringLiteral("DnLoad ") + Prefix(t.letter) + kMainInfo(), std::nullopt, TARVEX_ACK);
    // The local name does not matter here: a runnable TEST.EXE is stored under the fixed program
    // name.
    t.terminalName = kMainExe();
    return DownloadFile(t);
}

// ---- application delete ------------------------------------------------------------------

void Hn700Window::ApplicationDelete(char letter) {
    // Deletes the program first and its information second. If the first step fails, the second is
    // not tried and the list stays as it was.
    const QString exe = Prefix(letter) + kMainExe();
    if (ui::MessageBox(this, exe, QStringLiteral("Deleting..."), ui::Buttons::OkCancel, ui::Icon::Question, 2) !=
        ui::IdOk)
        return;
    const ops::ProgramErase erase = ui::RunLineCall([&] { return ops::EraseApplicationProgram(link(), letter); });
    if (erase.status == TARVEX_ACK) {
        RemoveTerminalLine(exe);
        const QString text = erase.info.status == TARVEX_YES ? ui::FromBytes(erase.info.info) : QString();
        // Between the two steps only the information is left, so its line takes the place of the
        // program's. The text after the tab is empty unless the terminal answered with TARVEX_YES.
        PutListLine(terminalList(), Prefix(letter) + kMainInfo() + kVt + text);
    }
    Log(QStringLiteral("Delete ") + exe, std::nullopt, erase.status);
    if (erase.status != TARVEX_ACK) return;
    const int info = ui::RunLineCall([&] { return ops::EraseApplicationInfo(link(), letter); });
    // If this second erase fails, the information line stays in the list, because the information
    // was not confirmed as erased.
    if (info == TARVEX_ACK) RemoveTerminalLine(Prefix(letter) + kMainInfo());
    Log(QStringLiteral("Delete ") + Prefix(letter) + kMainInfo(), std::nullopt, info);
}

}  // namespace hn700
