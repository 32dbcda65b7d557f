// "Download or Upload..." (dialog 105): moves one file block by block on the ticks of timer
// 100, at most one block per 50 ms after the end of the last one; two failed steps in a row
// end it.
#pragma once

#include "hn700_window.h"
#include "ops/transfer.h"
#include "ui/copy_window.h"

#include <optional>

namespace ui {
class ProgressBar;
}

namespace hn700 {

class ProgressDialog : public ui::CopyWindow {
    Q_OBJECT
public:
    enum class Mode { Download, Upload };
    enum : int { IdFrom = 3002, IdTo = 3003, IdBar = 3005, IdStop = 3006 };
    // Results besides OK (1) and stopped (2).
    static constexpr int kRetryLimitReached = 6;
    static constexpr int kLocalFailure = 7;

    ProgressDialog(QWidget* parent, TarvexContext* ctx, PortableTransfer& t, Mode mode);
    ~ProgressDialog() override;

    ui::ProgressBar* bar() const { return bar_; }

protected:
    // Two failed steps in a row (the retry limit) end the copy before the next block.
    bool beforeBlock() override;
    void block() override;
    void stopOnLine() override;  // a download closes its terminal file

private:
    void downloadStep();
    void uploadStep();

    TarvexContext* ctx_;
    PortableTransfer& t_;
    Mode mode_;
    ui::ProgressBar* bar_ = nullptr;
    std::optional<ops::DownloadTransfer> download_;
    std::optional<ops::UploadTransfer> upload_;
};

// "Save As..." (dialog 106): OK changes localPath to the directory and the name typed.
int RunSaveAs(QWidget* parent, const QString& terminalName, std::string& localPath);

}  // namespace hn700
