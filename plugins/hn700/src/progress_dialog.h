// "Download or Upload..." (dialog 105): moves one file block by block on the ticks of timer
// 100, at most one block per 50 ms after the end of the last one; the retry limit of failed
// steps in a row (two) ends it, the last answer rejected and a download's file closed.
#pragma once

#include "hn700_window.h"
#include "ops/copy_run.h"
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
    void block() override;
    void stopOnLine() override;  // a download closes its terminal file

private:
    TarvexContext* ctx_;
    PortableTransfer& t_;
    Mode mode_;
    ui::ProgressBar* bar_ = nullptr;
    std::optional<ops::CopyRun> copy_;
};

// "Save As..." (dialog 106): OK changes localPath to the directory and the name typed.
int RunSaveAs(QWidget* parent, const QString& terminalName, std::string& localPath);

}  // namespace hn700
