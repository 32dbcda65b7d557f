// "<-" (download, PC to terminal) and "->" (upload, terminal to PC): the checks before the copy,
// the progress dialog, and the list line that the copy changes.
#include "core/platform.h"
#include "exchange.h"
#include "main_window.h"
#include "ops/local_files.h"
#include "ops/local_write.h"
#include "ops/terminal_files.h"
#include "ops/transfer.h"
#include "progress_dialog.h"
#include "string_table.h"
#include "ui/exchange_lines.h"
#include "ui/exchange_refresh.h"
#include "ui/line_call.h"
#include "ui/line_list.h"
#include "ui/message_box.h"
#include "ui/window_routines.h"

#include <cstdio>
#include <limits>

namespace host {

namespace {

const QChar kTab(QLatin1Char('\t'));
const QChar kVt(QLatin1Char('\v'));

void ShowError(QWidget* owner, const QString& text) {
    ui::RestoreMainWindow();
    ui::MessageBox(owner, text, HostText(kStrError), ui::Buttons::Ok, ui::Icon::Question);
}

// Runs the progress window over a copy the terminal has opened its file for; the local file
// stays open for the caller. Returns IdOk when the copy went to the end.
int RunCopy(QWidget* owner, TarvexContext* link, ProgressDialog::Mode mode, const QString& terminalText,
            const std::string& localPath, char letter, std::FILE* file, int32_t total, int32_t answerTimeoutMs,
            int64_t bound = 0) {
    TransferJob job;
    job.terminalText = ui::ToBytes(terminalText);
    job.localPath = localPath;
    job.letter = letter;
    job.localFile = file;
    job.total = total;
    job.bound = bound;
    ui::RestoreMainWindow();
    ProgressDialog progress(owner, link, job, mode, answerTimeoutMs);
    return progress.exec();
}

// Takes the earlier line of the copied file out of list; the index it had, or the selection's
// index when there was none, is where the selection goes after a stop.
int TakeOutEarlierLine(ui::LineList* list, const QString& key) {
    const int i = list->findPrefix(key);
    if (i < 0) return list->selectedLine();
    list->removeLine(i);
    return i;
}

// The file's size, or -1 when it cannot be measured or is beyond what a transfer counts.
int64_t LocalFileSize(std::FILE* f) {
    if (std::fseek(f, 0, SEEK_END) != 0) return -1;
    const long size = std::ftell(f);
    std::rewind(f);
    if (size < 0 || size > std::numeric_limits<int32_t>::max()) return -1;
    return size;
}

}  // namespace

void MainWindow::onDownload() {
    BusyScope busy(state);
    if (!state.current) return;
    QString localLine, terminalLine;
    if (GetLocalSelection(*this, &localLine, true) < 0) return;
    if (GetTerminalSelection(*this, &terminalLine, true) < 0) return;
    const char letter = terminalLine.at(0).toLatin1();
    if (RefusesFiles(*this, letter)) {
        RecordInfo(HostText(kStrNotSupported));
        return;
    }
    const QString qname = localLine.section(kTab, 0, 0);
    const std::string name = ui::ToBytes(qname);
    const std::string localPath = ops::JoinLocalPath(LocalDirectory(*this), name);
    const QString terminalText = QString(QLatin1Char(letter)) + QStringLiteral(":\\") + qname;

    if (terminalList()->findPrefix(terminalText + kVt) >= 0) {
        ui::RestoreMainWindow();
        if (ui::MessageBox(this, terminalText, HostText(kStrOverwrite), ui::Buttons::OkCancel,
                           ui::Icon::Question, 2) != ui::IdOk)
            return;
    }

    std::FILE* file = std::fopen(localPath.c_str(), "rb");
    const int64_t size = file ? LocalFileSize(file) : -1;
    if (size < 0) {
        if (file) std::fclose(file);
        ShowError(this, ui::FromBytes(localPath));
        return;
    }

    const ops::DownloadSpace space = ui::RunLineCall([&] { return ops::CheckDownloadSpace(&state.link, letter, name); });
    if (space.oldCopy.inUse()) {
        ShowError(this, terminalText + QLatin1Char(' ') + HostText(kStrIsInUse));
        std::fclose(file);
        return;
    }
    if (space.availableBytes < size) {
        const QString text = HostText(kStrNoDiskSpace) + QStringLiteral("\n\n") + HostText(kStrAbort);
        if (ui::MessageBox(this, text, HostText(kStrError), ui::Buttons::YesNo,
                           ui::Icon::Question) == ui::IdYes) {
            std::fclose(file);
            return;
        }
    }

    const int opened = ui::RunLineCall([&] { return ops::OpenTerminalFileForWriting(&state.link, letter, name); });
    RecordHistory(HostText(kStrDnLoad) + terminalText, std::nullopt, opened);
    if (opened != TARVEX_ACK) {
        std::fclose(file);
        ShowError(this, terminalText);
        return;
    }

    const int result = RunCopy(this, &state.link, ProgressDialog::Mode::Download, terminalText, localPath,
                               letter, file, static_cast<int32_t>(size), timing_.copyAnswerTimeoutMs);
    std::fclose(file);

    ui::LineList* list = terminalList();
    const int at = TakeOutEarlierLine(list, terminalText + kVt);
    if (result != ui::IdOk) {
        RecordHistory(std::nullopt, HostText(kStrStopped), 0);
        ui::RunLineCall([&] { ops::EraseTerminalFile(&state.link, letter, name); });
        ui::SelectIndexOrLast(list, at);
        return;
    }
    const ops::FileInfoAnswer info =
        ui::RunLineCall([&] { return ops::QueryFileInfo(&state.link, letter, name, ops::AcknowledgeInfo::Always); });
    QString line = terminalText + kVt;
    if (info.exists()) line += (info.inUse() ? QStringLiteral("U") : QString()) + ui::FromBytes(info.info);
    list->setSelectedLine(list->addLine(line));
}

void MainWindow::onUpload() {
    BusyScope busy(state);
    if (!state.current) return;
    QString terminalLine;
    if (GetTerminalSelection(*this, &terminalLine, true) < 0) return;
    const char letter = terminalLine.at(0).toLatin1();
    if (RefusesFiles(*this, letter)) {
        RecordInfo(HostText(kStrNotSupported));
        return;
    }
    const qsizetype vt = terminalLine.indexOf(kVt);
    if (vt < 0 || terminalLine.contains(QLatin1Char('\r'))) return;  // no information, or a header
    const QString terminalText = terminalLine.left(vt);
    const QString qname = terminalText.mid(3);
    const std::string name = ui::ToBytes(qname);
    // The name comes from the terminal: it becomes a local path only when it stays inside the
    // local directory.
    if (!ops::IsSafeLocalName(name)) {
        ShowError(this, HostText(kStrFileCreate));
        return;
    }
    const std::string localPath = ops::JoinLocalPath(LocalDirectory(*this), name);
    // Windows would write the copy into a device (NUL, COM1, ...) and report it done.
    if (core::IsDeviceFileName(localPath)) {
        ShowError(this, ui::FromBytes(core::DeviceFileNameText(localPath)));
        return;
    }

    // Anything there is asked about, a link too (whether its target exists or not).
    if (ops::LocalPathTaken(localPath)) {
        ui::RestoreMainWindow();
        if (ui::MessageBox(this, ui::FromBytes(localPath), HostText(kStrOverwrite),
                           ui::Buttons::OkCancel, ui::Icon::Question, 2) != ui::IdOk)
            return;
    }

    const ops::FileInfoAnswer info =
        ui::RunLineCall([&] { return ops::QueryFileInfo(&state.link, letter, name, ops::AcknowledgeInfo::Always); });
    if (!info.exists()) {
        ShowError(this, terminalText);
        return;
    }
    const int32_t total = ops::UploadTotal(info);
    // A file of no announced size is still read no further than its drive holds.
    const int64_t bound = ui::RunLineCall([&] { return ops::UploadBound(&state.link, letter, total); });

    // The copy goes into a file beside the old one and replaces it only when whole.
    ops::LocalFileReplacement output;
    if (!output.create(localPath)) {
        ShowError(this, HostText(kStrFileCreate));
        return;
    }
    const int opened = ui::RunLineCall([&] { return ops::OpenTerminalFileForReading(&state.link, letter, name); });
    RecordHistory(HostText(kStrUpLoad) + terminalText, std::nullopt, opened);
    if (opened != TARVEX_ACK) {
        output.discard();
        ShowError(this, terminalText);
        return;
    }

    const int result = RunCopy(this, &state.link, ProgressDialog::Mode::Upload, terminalText, localPath,
                               letter, output.file(), total, timing_.copyAnswerTimeoutMs, bound);
    // A whole copy that cannot take the old file's place failed as a write does.
    const bool placed = result == ui::IdOk && output.commit();
    if (result == ui::IdOk && !placed) ShowError(this, HostText(kStrFileWrite));
    if (!placed) {
        // A stop and a failed write end the same way: the old file stays as it was, with its
        // line, and no partial file is left behind.
        output.discard();
        RecordHistory(std::nullopt, HostText(kStrStopped), 0);
        return;
    }
    ui::LineList* list = localList();
    const int at = TakeOutEarlierLine(list, qname + kTab);
    const std::string line = ui::LocalLineOfPath(localPath);
    if (line.empty()) {
        ui::SelectIndexOrLast(list, at);
        return;
    }
    list->setSelectedLine(list->addLine(ui::FromBytes(line)));
}

}  // namespace host
