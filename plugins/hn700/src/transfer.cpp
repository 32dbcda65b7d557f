// The two arrows of the panel: "->" copies a terminal file to the PC, "<-" a local file to the
// terminal, with the portable terminal's rules for MAIN.EXE, MAIN.___ and VORNA.TAB.
#include "hn700_window.h"
#include "progress_dialog.h"

#include "kit/list_kit.h"
#include "ops/acknowledge.h"
#include "ops/local_files.h"
#include "ops/terminal_files.h"
#include "ops/transfer.h"
#include "ui/exchange_lines.h"
#include "ui/exchange_refresh.h"
#include "ui/line_list.h"
#include "ui/message_box.h"

#include <QElapsedTimer>
#include <QThread>

#include <filesystem>

namespace hn700 {

namespace {

const QChar kTab(QLatin1Char('\t'));
const QChar kVt(QLatin1Char('\v'));
const QString kMainExe() { return QStringLiteral("MAIN.EXE"); }
const QString kMainInfo() { return QStringLiteral("MAIN.___"); }
const QString kVorna() { return QStringLiteral("VORNA.TAB"); }

QString Prefix(char letter) { return QString(QLatin1Char(letter)) + QStringLiteral(":\\"); }
bool Same(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

enum Kind : unsigned { kPlain = 0, kVornaFile = 1, kApplication = 2 };
enum StateBit : unsigned { kExists = 128, kInUse = 64, kInfoExists = 32, kInfoInUse = 16 };

void Error(QWidget* owner, const QString& text) {
    ui::MessageBox(owner, text, QStringLiteral("Error"), ui::Buttons::Ok, ui::Icon::Error);
}

// Tarvex_ESC_J acknowledged whatever the answer, as the transfer checks ask.
ops::FileInfoAnswer Ask(TarvexContext* ctx, char letter, const QString& name) {
    return ops::QueryFileInfo(ctx, letter, ui::ToBytes(name), ops::AcknowledgeInfo::Always, ops::Pause::Never);
}

void Wait(int ms) {
    if (ms > 0) QThread::msleep(static_cast<unsigned long>(ms));
}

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

int CheckApplicationImage(const std::string& localPath, ApplicationImage* image) {
    std::FILE* f = std::fopen(localPath.c_str(), "rb");
    if (!f) return 1;
    struct Closer {
        std::FILE* f;
        ~Closer() { std::fclose(f); }
    } closer{f};
    if (std::fseek(f, 0, SEEK_END) != 0) return 1;
    const long length = std::ftell(f);
    if (length < 0 || length >= 65536) return 1;
    if (std::fseek(f, 51, SEEK_SET) != 0) return 1;
    std::uint8_t head[9];
    if (std::fread(head, 1, sizeof head, f) != sizeof head) return 1;
    const std::uint32_t s = (head[0] << 8) | head[1];
    const std::uint32_t k = (head[2] << 8) | head[3];
    const long n = (head[7] << 8) | head[8];
    if (std::fseek(f, n, SEEK_SET) != 0) return 1;
    const int l = std::fgetc(f);
    if (l == EOF) return 1;
    const size_t nameLength = l >= 128 ? 127 : static_cast<size_t>(l);
    std::uint8_t name[128];
    if (std::fread(name, 1, nameLength, f) != nameLength) return 1;
    if (image) *image = ApplicationImage{s, k};
    return s == static_cast<std::uint32_t>(length) && k <= s ? 0 : 2;
}

// ---- upload ------------------------------------------------------------------------------

void Hn700Window::onUpload() {
    QString line;
    if (kit::GetListSelection(terminalList(), &line, true) < 0) return;
    const int vt = line.indexOf(kVt);
    if (vt < 3) return;
    const char letter = line.at(0).toLatin1();
    QString name = line.mid(3, vt - 3);
    const unsigned kind = Same(name, kVorna()) ? kVornaFile : Same(name, kMainExe()) ? kApplication : kPlain;
    if (kind == kVornaFile) name = kVorna();
    if (kind == kApplication) name = kMainExe();
    const std::string bytes = ui::ToBytes(name);
    // A name the terminal reported never leaves the local directory.
    if (!ops::IsSafeLocalName(bytes)) {
        Error(this, QStringLiteral("File create"));
        return;
    }
    PortableTransfer t;
    t.letter = letter;
    t.terminalName = name;
    t.localPath = ops::JoinLocalPath(directory(), bytes);

    const ops::FileInfoAnswer info = Ask(link(), letter, name);
    t.total = ops::UploadTotal(info);
    if (info.status != TARVEX_YES) {
        Error(this, Prefix(letter) + name);
        return;
    }
    if (kind == kApplication && RunSaveAs(this, name, t.localPath) != ui::IdOk) return;
    std::error_code ec;
    if (std::filesystem::exists(t.localPath, ec) &&
        ui::MessageBox(this, ui::FromBytes(t.localPath), QStringLiteral("Overwrite..."), ui::Buttons::OkCancel,
                       ui::Icon::Question, 2) != ui::IdOk)
        return;
    t.localFile = std::fopen(t.localPath.c_str(), "wb");
    if (!t.localFile) {
        Error(this, QStringLiteral("File create"));
        return;
    }
    if (UploadFile(t) && kind == kVornaFile) OfferVornaConversion(t.localPath);
}

bool Hn700Window::UploadFile(PortableTransfer& t) {
    const std::string name = ui::ToBytes(t.terminalName);
    const int open = Tarvex_ESC_U(link(), t.letter, name.data(), static_cast<std::uint8_t>(name.size()));
    ops::AcknowledgeAnswer(link(), t.letter, ops::Pause::Never);
    if (open != TARVEX_EOT && open != TARVEX_ACK) {
        std::fclose(t.localFile);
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
    std::fclose(t.localFile);
    t.localFile = nullptr;
    Wait(afterTransferWaitMs);
    RemoveLocalLine(LastComponent(t.localPath));
    if (result == ui::IdCancel) {
        std::error_code ec;
        std::filesystem::remove(t.localPath, ec);
    } else {
        const std::string local = ui::LocalLineOfPath(t.localPath);
        if (!local.empty()) PutListLine(localList(), ui::FromBytes(local));
    }
    const int status = StatusOf(result);
    Log(QStringLiteral("UpLoad ") + Prefix(t.letter) + t.terminalName, std::nullopt, status);
    if (status == 0)
        Log(std::nullopt, result == ProgressDialog::kLocalFailure ? QStringLiteral("File write")
                                                                 : QStringLiteral("<STOPPED>"), 0);
    return status == TARVEX_ACK;
}

// ---- download ----------------------------------------------------------------------------

void Hn700Window::onDownload() {
    QString localLine, terminalLine;
    if (kit::GetListSelection(localList(), &localLine, true) < 0) return;
    if (kit::GetListSelection(terminalList(), &terminalLine, true) < 0) return;
    const char letter = terminalLine.at(0).toLatin1();
    const int tab = localLine.indexOf(kTab);
    if (tab <= 0) return;
    const QString name = localLine.left(tab);
    PortableTransfer t;
    t.letter = letter;
    t.localPath = ops::JoinLocalPath(directory(), ui::ToBytes(name));
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot >= 0 ? name.mid(dot) : QString();
    const QString local = ui::FromBytes(t.localPath);

    auto openLocal = [&]() {
        t.localFile = std::fopen(t.localPath.c_str(), "rb");
        if (!t.localFile) Error(this, local);
        return t.localFile != nullptr;
    };
    unsigned kind = kPlain;
    unsigned state = 0;
    bool plain = true;
    if (Same(name, kVorna())) {
        if (!LocalVornaValid(t.localPath)) {
            ui::MessageBox(this, local, QStringLiteral("Wrong Format of Vorna on "), ui::Buttons::Ok, ui::Icon::Error);
            return;
        }
        if (!openLocal()) return;
        kind = kVornaFile;
        const int a = Ask(link(), letter, kVorna()).status;
        state = a == TARVEX_YES ? 129 : a == TARVEX_USE ? 65 : 1;
        plain = false;
    } else if (Same(extension, QStringLiteral(".EXE")) || Same(extension, QStringLiteral(".BIN"))) {
        const QString m = local + QLatin1Char('\n') + QStringLiteral("can not be executed on HN700");
        if (CheckApplicationImage(t.localPath, &image_) == 0) {
            if (!openLocal()) return;
            kind = kApplication;
            const int a = Ask(link(), letter, kMainExe()).status;
            if (a == TARVEX_YES) state = 130;
            else if (a == TARVEX_USE) state = 66;
            else {
                const int b = Ask(link(), letter, kMainInfo()).status;
                state = b == TARVEX_YES ? 34 : b == TARVEX_USE ? 18 : 2;
            }
            plain = false;
        } else if (Same(extension, QStringLiteral(".EXE"))) {
            Error(this, m);
            return;
        } else if (ui::MessageBox(this, m + QLatin1Char('\n') + QStringLiteral("Continue?"), QStringLiteral("Error"),
                                  ui::Buttons::OkCancel, ui::Icon::Question) != ui::IdOk) {
            return;
        }
    }
    if (plain) {
        if (!openLocal()) return;
        const int a = Ask(link(), letter, name).status;
        state = a == TARVEX_YES ? 128 : a == TARVEX_USE ? 64 : 0;
    }
    if (state & (kInUse | kInfoInUse)) {
        std::fclose(t.localFile);
        Error(this, local);
        return;
    }
    if ((state & (kExists | kInfoExists)) && !eraseBeforeDownload(t, kind, state)) return;
    switch (kind) {
        case kPlain: t.terminalName = name; DownloadFile(t); break;
        case kVornaFile: t.terminalName = kVorna(); DownloadFile(t); break;
        default: DownloadApplication(t); break;
    }
}

bool Hn700Window::eraseBeforeDownload(PortableTransfer& t, int kind, unsigned state) {
    const std::string localName = std::filesystem::path(t.localPath).filename().string();
    const QString target = kind == kPlain       ? ui::FromBytes(localName)
                           : kind == kVornaFile ? kVorna()
                           : (state & kExists)  ? kMainExe()
                                                : kMainInfo();
    const QString local = ui::FromBytes(t.localPath);
    auto abandon = [&]() {
        std::fclose(t.localFile);
        t.localFile = nullptr;
        return false;
    };
    if (ui::MessageBox(this, QStringLiteral("Delete file before Download\n") + Prefix(t.letter) + target,
                       QStringLiteral("Deleting..."), ui::Buttons::OkCancel, ui::Icon::Question, 2) != ui::IdOk)
        return abandon();
    const int status = ops::DeleteTerminalFile(link(), t.letter, ui::ToBytes(target), ops::Pause::Never);
    if (status == TARVEX_ACK) RemoveTerminalLine(Prefix(t.letter) + target);
    Log(QStringLiteral("Delete ") + Prefix(t.letter) + target, std::nullopt, status);
    if (status != TARVEX_ACK) {
        Error(this, local);
        return abandon();
    }
    if (state == 130) {
        const int info = ops::DeleteTerminalFile(link(), t.letter, "MAIN.___", ops::Pause::Never);
        Log(QStringLiteral("Delete ") + Prefix(t.letter) + kMainInfo(), std::nullopt, info);
        if (info != TARVEX_ACK) {
            Error(this, local);
            return abandon();
        }
    }
    return true;
}

bool Hn700Window::DownloadFile(PortableTransfer& t) {
    const std::string name = ui::ToBytes(t.terminalName);
    const int open = Tarvex_ESC_L(link(), t.letter, name.data(), static_cast<std::uint8_t>(name.size()));
    ops::AcknowledgeAnswer(link(), t.letter, ops::Pause::Never);
    if (open != TARVEX_ACK) {
        std::fclose(t.localFile);
        t.localFile = nullptr;
        Error(this, t.terminalName);
        return false;
    }
    std::fseek(t.localFile, 0, SEEK_END);
    const long length = std::ftell(t.localFile);
    std::fseek(t.localFile, 0, SEEK_SET);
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
    Wait(afterTransferWaitMs);
    const QString sum = QString::number(static_cast<qulonglong>(image_.size) + image_.second);
    QString lineText;
    if (!Same(t.terminalName, kMainExe())) {
        // Only a "<YES>" is acknowledged and gives the information text.
        char buffer[TARVEX_TEXT_ROOM] = {};
        std::copy(name.begin(), name.begin() + std::min<size_t>(name.size(), 255), buffer);
        std::uint8_t room = static_cast<std::uint8_t>(std::min<size_t>(name.size(), 255));
        const int answer = Tarvex_ESC_J(link(), t.letter, buffer, &room);
        QString info;
        if (answer == TARVEX_YES) {
            ops::AcknowledgeAnswer(link(), t.letter, ops::Pause::Never);
            info = ui::FromBytes(std::string(buffer, room));
        }
        lineText = Prefix(t.letter) + t.terminalName + kVt + info;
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

bool Hn700Window::DownloadApplication(PortableTransfer& t) {
    const std::string text = std::to_string(image_.size) + ", " + std::to_string(image_.second);
    auto fail = [&]() {
        std::fclose(t.localFile);
        t.localFile = nullptr;
        return false;
    };
    if (Tarvex_ESC_L(link(), t.letter, "MAIN.___", 8) != TARVEX_ACK) return fail();
    ops::AcknowledgeAnswer(link(), t.letter, ops::Pause::Never);
    std::uint8_t block[32];
    std::copy(text.begin(), text.end(), block);
    std::uint8_t length = static_cast<std::uint8_t>(text.size());
    if (Tarvex_ESC_Y(link(), t.letter, block, &length) != TARVEX_ACK) return fail();
    if (Tarvex_ESC_Z(link(), t.letter) != TARVEX_ACK) return fail();

    // The terminal holds MAIN.___ in use while it takes it; asked every 500 ms, unacknowledged.
    QElapsedTimer since;
    since.start();
    int answer = 0;
    for (;;) {
        Wait(500);
        char buffer[TARVEX_TEXT_ROOM] = "MAIN.___";
        std::uint8_t room = 8;
        answer = Tarvex_ESC_J(link(), t.letter, buffer, &room);
        if (answer == TARVEX_YES || answer == TARVEX_NO) break;
        if (since.elapsed() >= applicationWaitLimitMs) break;
    }
    if (answer != TARVEX_YES) return fail();
    const QString sum = QString::number(static_cast<qulonglong>(image_.size) + image_.second);
    PutListLine(terminalList(), Prefix(t.letter) + kMainInfo() + kVt + sum);
    Log(QStringLiteral("DnLoad ") + Prefix(t.letter) + kMainInfo(), std::nullopt, TARVEX_ACK);
    t.terminalName = kMainExe();
    return DownloadFile(t);
}

// ---- application delete ------------------------------------------------------------------

void Hn700Window::ApplicationDelete(char letter) {
    const QString exe = Prefix(letter) + kMainExe();
    if (ui::MessageBox(this, exe, QStringLiteral("Deleting..."), ui::Buttons::OkCancel, ui::Icon::Question, 2) !=
        ui::IdOk)
        return;
    int status = Tarvex_ESC_E(link(), letter, "MAIN.EXE", 8);
    if (status == TARVEX_YES) {
        ops::AcknowledgeAnswer(link(), letter, ops::Pause::Never);
        RemoveTerminalLine(exe);
        char buffer[TARVEX_TEXT_ROOM] = "MAIN.___";
        std::uint8_t room = 8;
        const int info = Tarvex_ESC_J(link(), letter, buffer, &room);
        const QString text = info == TARVEX_YES
                                 ? QString::fromLatin1(buffer, std::min<int>(room, TARVEX_TEXT_ROOM))
                                 : QString();
        PutListLine(terminalList(), Prefix(letter) + kMainInfo() + kVt + text);
        status = TARVEX_ACK;
    }
    Log(QStringLiteral("Delete ") + exe, std::nullopt, status);
    if (status != TARVEX_ACK) return;
    const int info = ops::DeleteTerminalFile(link(), letter, "MAIN.___", ops::Pause::Never);
    if (info == TARVEX_ACK) RemoveTerminalLine(Prefix(letter) + kMainInfo());
    Log(QStringLiteral("Delete ") + Prefix(letter) + kMainInfo(), std::nullopt, info);
}

}  // namespace hn700
