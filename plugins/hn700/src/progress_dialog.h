// "Download or Upload..." (dialog 105): moves one file block by block on the ticks of timer
// 100, at most one block per 50 ms after the end of the last one; two failed steps in a row
// end it.
#pragma once

#include "hn700_window.h"
#include "ops/transfer.h"
#include "ui/block_pacer.h"
#include "ui/dialog.h"

#include <QTimer>

#include <optional>

namespace ui {
class ProgressBar;
}

namespace hn700 {

class ProgressDialog : public ui::Dialog {
    Q_OBJECT
public:
    enum class Mode { Download, Upload };
    enum : int { IdFrom = 3002, IdTo = 3003, IdBar = 3005, IdStop = 3006 };
    // Results besides OK (1) and stopped (2).
    static constexpr int kRetryLimitReached = 6;
    static constexpr int kLocalFailure = 7;

    ProgressDialog(QWidget* parent, TarvexContext* ctx, PortableTransfer& t, Mode mode);
    ~ProgressDialog() override;

    void command(int id) override;
    ui::ProgressBar* bar() const { return bar_; }

protected:
    void firstPaint() override { started_ = true; }

private:
    void tick();
    void downloadStep();
    void uploadStep();
    void finish(int result);
    void stop();  // closes the download's terminal file, ends with Cancel

    TarvexContext* ctx_;
    PortableTransfer& t_;
    Mode mode_;
    ui::ProgressBar* bar_ = nullptr;
    std::optional<ops::DownloadTransfer> download_;
    std::optional<ops::UploadTransfer> upload_;
    QTimer timer_;
    ui::BlockPacer pacer_;
    std::int32_t holder_ = 7500;
    bool started_ = false;
    bool busy_ = false;
    bool finished_ = false;
    bool stopAsked_ = false;  // "Stop" during a block's call
};

// "Save As..." (dialog 106): OK changes localPath to the directory and the name typed.
int RunSaveAs(QWidget* parent, const QString& terminalName, std::string& localPath);

}  // namespace hn700
