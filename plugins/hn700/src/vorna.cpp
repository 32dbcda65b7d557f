// VORNA.TAB on the terminal: an erase that keeps the form (the format block read first through
// the background transfer and written back as an empty data file), the check of a local file
// before it is sent, and the conversion offered after one arrived.
#include "hn700_window.h"
#include "ui/line_call.h"

#include "ops/local_files.h"
#include "ops/local_write.h"
#include "ops/portable_transfer.h"
#include "ops/terminal_files.h"
#include "ops/vorna_format.h"
#include "ui/exchange_lines.h"
#include "ui/exchange_refresh.h"
#include "ui/line_list.h"
#include "ui/message_box.h"
#include "vornaconv.h"


#include <filesystem>

namespace hn700 {

namespace {

// The last format block read from a terminal, kept while the library is loaded.
std::uint8_t g_format[ops::kVornaFormatRoom];

const QChar kVt(QLatin1Char('\v'));
QString VornaText(char letter) { return QString(QLatin1Char(letter)) + QStringLiteral(":\\VORNA.TAB"); }

}  // namespace

int Hn700Window::KeepVornaFormat(char letter) {
    // VornaCheck may normalise the block in place: the normalised block is what goes back.
    return ui::RunLineCall([&] {
        return ops::KeepVornaFormat(link(), letter, g_format,
                                    [](std::uint8_t* block) { return (VornaCheck(block) & 0xFFFF) != 0; },
                                    {125, timing_.formatWaitLimitMs});
    });
}

bool Hn700Window::RestoreVornaFormat(char letter) {
    return ui::RunLineCall([&] { return ops::RestoreVornaFormat(link(), letter, g_format, {125, timing_.formatWaitLimitMs}); });
}

void Hn700Window::VornaDelete(char letter) {
    const QString text = VornaText(letter);
    const QString where = QString(QLatin1Char(letter)) + QStringLiteral(":\\");
    if (ui::MessageBox(this, text, QStringLiteral("Deleting..."), ui::Buttons::OkCancel, ui::Icon::Question, 2) !=
        ui::IdOk)
        return;
    const int keep = ui::MessageBox(this, QStringLiteral("Keep the Format of Vorna on ") + where + QLatin1Char('?'),
                                    QStringLiteral("VORNA.TAB"), ui::Buttons::YesNoCancel, ui::Icon::Question);
    if (keep == ui::IdCancel) return;
    int mode = 0;
    if (keep == ui::IdYes) {
        const int kept = KeepVornaFormat(letter);
        if (kept == 0) {
            mode = 1;
            Log(QStringLiteral("Load ") + text, std::nullopt, TARVEX_ACK);
        } else {
            mode = 2;
            Log(QStringLiteral("Load ") + text, std::nullopt, TARVEX_ERROR);
            const QString lead = kept == 1 ? QStringLiteral("Load the Format of Vorna on ")
                                           : QStringLiteral("Wrong Format of Vorna on ");
            if (ui::MessageBox(this, lead + where + QStringLiteral("\nVORNA.TAB"), QStringLiteral("Deleting..."),
                               ui::Buttons::YesNo, ui::Icon::Question, 2) != ui::IdYes)
                return;
        }
    }
    const int status =
        ui::RunLineCall([&] { return ops::DeleteTerminalFile(link(), letter, ops::kVornaFile, ops::kPortablePause); });
    if (status == TARVEX_ACK) RemoveTerminalLine(text);
    Log(QStringLiteral("Delete ") + text, std::nullopt, status);
    if (status != TARVEX_ACK || mode != 1) return;

    terminalList()->viewport()->repaint();
    const bool restored = RestoreVornaFormat(letter);
    if (restored) PutListLine(terminalList(), text + kVt + QString::number(ops::kVornaFormatBytes));
    Log(QStringLiteral("Save ") + text, std::nullopt, restored ? TARVEX_ACK : TARVEX_ERROR);
}

bool Hn700Window::LocalVornaValid(const std::string& localPath) {
    void* job = VornaOpen(localPath.c_str());
    if (!job) return false;
    VornaClose(job);
    return true;
}

int Hn700Window::OfferVornaConversion(std::string& localPath) {
    void* job = VornaOpen(localPath.c_str());
    if (!job) return 2;
    if (ui::MessageBox(this, QStringLiteral("Convert VORNA.TAB to VORNA.TXT"), QStringLiteral("VORNA.TAB"),
                       ui::Buttons::OkCancel, ui::Icon::Question, 2) != ui::IdOk) {
        VornaClose(job);
        return 0;
    }
    const std::int32_t n = VornaRecordCount(job);
    const size_t dot = localPath.rfind('.');
    const std::string original = localPath;
    localPath = (dot == std::string::npos ? localPath : localPath.substr(0, dot)) + ".TXT";
    // The text is written beside its place and then takes it, so that a link there is
    // replaced and never written through; a partial text still takes its place.
    ops::LocalFileReplacement text;
    int r = 1;  // a text that cannot be created
    if (text.create(localPath) && text.handOver()) {
        r = VornaConvert(job, text.temporaryPath().c_str()) & 0xFFFF;
        if (!text.commit() && r == 0) r = 1;
    }
    VornaClose(job);
    RemoveLocalLine(ui::FromBytes(std::filesystem::path(localPath).filename().string()));
    const std::string line = ui::LocalLineOfPath(localPath);
    if (!line.empty()) PutListLine(localList(), ui::FromBytes(line));
    localPath = original;  // the data file's own path again
    const QString sent = QStringLiteral("Converted Records=") + QString::number(n);
    if (r == 0) {
        Log(sent, std::nullopt, TARVEX_ACK);
        return 0;
    }
    Log(sent, std::nullopt, 0);
    Log(std::nullopt, r == 1 ? QStringLiteral("File write") : QStringLiteral("File read"), 0);
    return 1;
}

}  // namespace hn700
