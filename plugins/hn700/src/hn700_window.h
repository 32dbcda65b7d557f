// The HN700 Tool Box window (dialog 102): the Exchange panel of the host with the portable
// terminal's rules, four function-key commands and a History. It takes the host's two lists
// and directory when it opens and gives them back when it goes.
#pragma once

#include "kit/toolbox_state.h"
#include "ops/application_image.h"
#include "ops/local_write.h"
#include "ops/portable_transfer.h"
#include "ui/dialog.h"

#include <QString>

#include <cstdint>
#include <cstdio>
#include <string>

class QLineEdit;

namespace ui {
class LineList;
}

namespace hn700 {

enum WindowId : int {
    kIdDirectory = 1000, kIdChoose = 1001, kIdTerminalToggle = 1002, kIdLocalToggle = 1003,
    kIdTerminalList = 1004, kIdLocalList = 1005, kIdUpload = 1006, kIdDownload = 1007,
    kIdTerminalRefresh = 1008, kIdTerminalDelete = 1009, kIdLocalRefresh = 1010,
    kIdLocalDelete = 1011, kIdCommandList = 1012, kIdHistory = 1013, kIdExit = 1020,
    kCmdDefineBase = 4000,
};

inline constexpr int kHistoryCap = 1024;

// One transfer between the PC and the terminal, filled by the command, moved by dialog 105.
struct PortableTransfer {
    QString terminalName;         // the name on the terminal, without address
    std::string localPath;        // local directory and local file name
    char letter = 0;
    std::FILE* localFile = nullptr;
    // Upload: the file the copy goes into until it is whole (it owns localFile).
    ops::LocalFileReplacement* output = nullptr;
    std::uint16_t retryLimit = 2;
    std::int32_t total = 0;       // -1: the terminal gave no size
    std::int64_t bound = INT32_MAX;  // upload: what it may bring at most (ops::UploadBound)
    std::int32_t done = 0;
};

// The waits of the window; the plug-in keeps these, a test may shorten them.
struct Hn700Timing {
    int afterTransferWaitMs = 250;       // between a finished transfer and its list update
    int formatWaitLimitMs = 60000;       // the overall limit of the format block's transfer
    int applicationWaitLimitMs = 160000; // how long the terminal is given to take MAIN.___
};

class Hn700Window : public ui::Dialog {
    Q_OBJECT
public:
    explicit Hn700Window(kit::ToolBoxState& state, Hn700Timing timing = {});
    ~Hn700Window() override;

    void command(int id) override;

    ui::LineList* terminalList() const;
    ui::LineList* localList() const;
    ui::LineList* commandList() const;
    ui::LineList* history() const;
    QLineEdit* directoryEdit() const;
    TarvexContext* link() const { return &state_.link; }
    std::string directory() const;

    // The list operations the transfers, the Vorna handling and the key editor share.
    void RemoveTerminalLine(const QString& terminalText);
    void RemoveLocalLine(const QString& name);
    void PutListLine(ui::LineList* list, const QString& line);
    void Log(const std::optional<QString>& sent, const std::optional<QString>& received, int status);

    // Plain delete of one terminal file, asked first.
    void PlainTerminalDelete(char letter, const QString& name);
    void ApplicationDelete(char letter);
    void VornaDelete(char letter);
    int KeepVornaFormat(char letter);
    bool RestoreVornaFormat(char letter);
    static bool LocalVornaValid(const std::string& localPath);
    int OfferVornaConversion(std::string& localPath);

    bool DownloadFile(PortableTransfer& t);
    bool UploadFile(PortableTransfer& t);
    bool DownloadApplication(PortableTransfer& t);

    const Hn700Timing& timing() const { return timing_; }

protected:
    void closeBox() override { endDialog(0); }

private:
    void buildControls();
    void openingSteps();
    void writeBack();
    void restoreIfMinimised();

    void onChooseDirectory();
    void onTerminalRefresh();
    void onLocalRefresh();
    void onTerminalDelete();
    void onLocalDelete();
    void onUpload();
    void onDownload();
    bool eraseBeforeDownload(PortableTransfer& t, const ops::TargetState& state);
    void onDefineKey(int i);

    kit::ToolBoxState& state_;
    Hn700Timing timing_;
    ops::ApplicationImage image_;  // S and K of the last image checked
};

// Texts built now, on the heap: the host keeps them after the plug-in is unloaded.
QString OwnedCopy(const QString& s);

}  // namespace hn700
