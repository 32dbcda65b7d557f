// VORNA.TAB on the terminal: an erase that keeps the form (the format block read first through
// the background transfer and written back as an empty data file), the check of a local file
// before it is sent, and the conversion offered after one arrived.
#include "hn700_window.h"

#include "ops/local_files.h"
#include "ops/terminal_files.h"
#include "ui/exchange_lines.h"
#include "ui/exchange_refresh.h"
#include "ui/line_list.h"
#include "ui/message_box.h"
#include "vornaconv.h"

#include <QElapsedTimer>
#include <QThread>

#include <filesystem>

namespace hn700 {

namespace {

constexpr std::int32_t kFormatBytes = 1056;
constexpr std::int32_t kFormatRoom = 1152;
constexpr int kPollMs = 125;

// The last format block read from a terminal, kept while the library is loaded.
std::uint8_t g_format[kFormatRoom];

const QChar kVt(QLatin1Char('\v'));
QString VornaText(char letter) { return QString(QLatin1Char(letter)) + QStringLiteral(":\\VORNA.TAB"); }

// Asks the background transfer for its count every 125 ms until it ends, it has moved a whole
// format block, or the overall limit runs out; then finishes it. The bytes moved.
std::int32_t WaitForBlock(TarvexContext* ctx, bool reading, int limitMs) {
    std::int32_t count = 0;
    std::int32_t* sent = reading ? nullptr : &count;
    std::int32_t* received = reading ? &count : nullptr;
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        QThread::msleep(kPollMs);
        const int r = Tarvex_StLoad(ctx, 0, sent, received) & 0xFFFF;
        if (r >= 2 || count >= kFormatBytes || clock.elapsed() >= limitMs) break;
    }
    Tarvex_StLoad(ctx, 1, sent, received);
    Tarvex_Delay(ctx, 0);
    return count;
}

}  // namespace

int Hn700Window::KeepVornaFormat(char letter) {
    TarvexBulk bulk{g_format, kFormatRoom, 0};
    std::int32_t count = 0;
    if ((Tarvex_UpLoadEx(link(), letter, 8000, 1, "VORNA.TAB", 2, &bulk) & 0xFFFF) != 1) {
        Tarvex_StLoad(link(), 1, nullptr, &count);
        Tarvex_Delay(link(), 0);
        return 1;
    }
    count = WaitForBlock(link(), true, formatWaitLimitMs);
    if (count < kFormatBytes) return 1;
    if ((VornaCheck(g_format) & 0xFFFF) == 0) return 2;
    return 0;
}

bool Hn700Window::RestoreVornaFormat(char letter) {
    TarvexBulk bulk{g_format, kFormatBytes, 0};
    std::int32_t count = 0;
    if ((Tarvex_DnLoadEx(link(), letter, 8000, 1, "VORNA.TAB", 2, &bulk) & 0xFFFF) != 1) {
        Tarvex_StLoad(link(), 1, &count, nullptr);
        Tarvex_Delay(link(), 0);
        return false;
    }
    return WaitForBlock(link(), false, formatWaitLimitMs) >= kFormatBytes;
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
    const int status = ops::DeleteTerminalFile(link(), letter, "VORNA.TAB", ops::Pause::Never);
    if (status == TARVEX_ACK) RemoveTerminalLine(text);
    Log(QStringLiteral("Delete ") + text, std::nullopt, status);
    if (status != TARVEX_ACK || mode != 1) return;

    terminalList()->viewport()->repaint();
    const bool restored = RestoreVornaFormat(letter);
    if (restored) PutListLine(terminalList(), text + kVt + QString::number(kFormatBytes));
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
    const int r = VornaConvert(job, localPath.c_str()) & 0xFFFF;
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
