#include "progress_dialog.h"

#include "ops/transfer.h"
#include "string_table.h"
#include "ui/exchange_lines.h"
#include "ui/line_call.h"
#include "ui/message_box.h"
#include "ui/progress_bar.h"
#include "ui/window_routines.h"

#include <QLabel>
#include <QPushButton>

#include <tuple>

namespace host {

ProgressDialog::ProgressDialog(QWidget* parent, TarvexContext* ctx, TransferJob& job, Mode mode)
    : ui::Dialog(parent), ctx_(ctx), job_(job), mode_(mode) {
    setWindowTitle(HostText(mode == Mode::Download ? kStrDownloading : kStrUploading));
    // No close box: the copy ends by itself or by "Stop".
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSizeDlu(180, 78);
    addLabel(0, QStringLiteral("From"), 8, 8, 24, 9);
    addLabel(0, QStringLiteral("To"), 8, 22, 24, 9);
    const bool down = mode == Mode::Download;
    const QString local = ui::FromBytes(job.localPath);
    const QString terminal = ui::FromBytes(job.terminalText);
    for (const auto& [id, text, y] : {std::tuple{int(IdFrom), down ? local : terminal, 8},
                                      std::tuple{int(IdTo), down ? terminal : local, 22}}) {
        QLabel* field = addLabel(id, text, 34, y, 138, 9);
        // A long path keeps its beginning and its file name; the whole text stays at hand.
        field->setText(field->fontMetrics().elidedText(text, Qt::ElideMiddle, field->width()));
        field->setToolTip(text);
        field->setAccessibleName(text);
    }
    bar_ = new ui::ProgressBar(this);
    bar_->setBytesWord(HostText(kStrBytes));
    addControl(bar_, IdBar, 8, 38, 164, 14);
    ui::TakesInputDuringLineCalls(addButton(IdStop, QStringLiteral("Stop"), 68, 58, 44, 14));

    job_.done = 0;
    if (down)
        download_ = std::make_unique<ops::DownloadTransfer>(ctx_, job_.letter, job_.localFile, job_.total);
    else
        upload_ = std::make_unique<ops::UploadTransfer>(ctx_, job_.letter, job_.localFile, job_.total);
    bar_->setProgress(0, job_.total);

    ui::CentreInWorkArea(this);
    pacer_.mark(ui::TickCount());
    timer_.setObjectName(QStringLiteral("timer100"));
    timer_.setInterval(kTickMs);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
    timer_.start();
    // The line's answer time-out for the copy; a taken value is given back as 0 at the end.
    if (Tarvex_DelayEx(ctx_, &holder_) != 0) holder_ = 0;
}

ProgressDialog::~ProgressDialog() {
    if (!finished_) {
        Tarvex_DelayEx(ctx_, &holder_);
        timer_.stop();
    }
}

void ProgressDialog::firstPaint() { started_ = true; }

void ProgressDialog::command(int id) {
    if (id != IdStop || finished_) return;  // OK and Cancel are ignored: Escape does not close
    // During a block the stop is marked; the tick stops once the block's call is over.
    if (busy_) {
        stopAsked_ = true;
        return;
    }
    stop();
}

void ProgressDialog::stop() {
    busy_ = true;
    if (download_) ui::RunLineCall([this] { download_->close(); });
    finish(ui::IdCancel);
}

void ProgressDialog::finish(int result) {
    finished_ = true;
    Tarvex_DelayEx(ctx_, &holder_);
    timer_.stop();
    endDialog(result);
}

void ProgressDialog::showProgress() {
    job_.done = download_ ? download_->done() : upload_->done();
    bar_->setProgress(job_.done, job_.total);
}

void ProgressDialog::tick() {
    if (!started_ || busy_ || finished_) return;
    if (!pacer_.due(ui::TickCount())) return;
    busy_ = true;
    if (download_)
        downloadStep();
    else
        uploadStep();
    if (finished_) return;
    if (stopAsked_) {
        stop();
        return;
    }
    pacer_.mark(ui::TickCount());
    // The next tick comes one period after the end of this block, not one period after the
    // last tick: a tick that fell just short of the gap would otherwise cost a whole period.
    timer_.start();
    busy_ = false;
}

void ProgressDialog::downloadStep() {
    using Step = ops::DownloadTransfer::Step;
    switch (ui::RunLineCall([this] { return download_->step(); })) {
        case Step::Sent:
            bar_->setNote(QString());
            showProgress();
            break;
        case Step::ReadFailed:
            ui::MessageBox(this, HostText(kStrFileRead), HostText(kStrError), ui::Buttons::Ok,
                           ui::Icon::Question);
            ui::RunLineCall([this] { download_->close(); });
            finish(ui::IdCancel);
            break;
        case Step::Closed:
            finish(ui::IdOk);
            break;
        case Step::Refused:
        case Step::CloseRefused:
            bar_->setNote(ui::RetryingNote());  // the next tick tries again
            break;
    }
}

void ProgressDialog::uploadStep() {
    using Step = ops::UploadTransfer::Step;
    switch (ui::RunLineCall([this] { return upload_->step(); })) {
        case Step::Received:
            bar_->setNote(QString());
            showProgress();
            break;
        case Step::WriteFailed:
            ui::MessageBox(this, HostText(kStrFileWrite), HostText(kStrError), ui::Buttons::Ok,
                           ui::Icon::Question);
            finish(ui::IdCancel);
            break;
        case Step::Finished:
            showProgress();
            finish(ui::IdOk);
            break;
        case Step::NoData:
            bar_->setNote(ui::RetryingNote());  // the next tick asks again
            break;
    }
}

}  // namespace host
