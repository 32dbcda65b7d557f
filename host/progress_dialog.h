// "Download or Upload..." (dialog 124): copies one file block by block on the ticks of its
// timer 100, at most one block per 50 ms counted from the end of the previous block, with a
// progress bar and a "Stop" button. Returns 1 when the whole file was moved, 2 when it stopped.
#pragma once

#include "tarvex.h"
#include "ui/copy_window.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace ops {
class CopyRun;
}  // namespace ops

namespace ui {
class ProgressBar;
}

namespace host {

// The record the transfer commands hand to the progress dialog.
struct TransferJob {
    std::string terminalText;  // letter, ":\" and the file name
    std::string localPath;     // local directory and the file name
    char letter = 0;
    std::FILE* localFile = nullptr;  // opened and closed by the command
    int32_t total = 0;               // bytes; -1 when the terminal gave no number
    int64_t bound = INT32_MAX;       // upload: what it may bring at most (ops::UploadBound)
    int32_t done = 0;
};

class ProgressDialog : public ui::CopyWindow {
    Q_OBJECT
public:
    enum class Mode { Download, Upload };
    enum : int { IdFrom = 3001, IdTo = 3002, IdBar = 3003, IdStop = 3004 };

    ProgressDialog(QWidget* parent, TarvexContext* ctx, TransferJob& job, Mode mode,
                   std::int32_t answerTimeoutMs = ui::CopyWindow::kTransferTimeout);
    ~ProgressDialog() override;

    ui::ProgressBar* bar() const { return bar_; }

protected:
    void block() override;
    void stopOnLine() override;  // a download closes its terminal file

private:
    void showProgress();

    TarvexContext* ctx_;
    TransferJob& job_;
    Mode mode_;
    std::unique_ptr<ops::CopyRun> copy_;
    ui::ProgressBar* bar_ = nullptr;
};

}  // namespace host
