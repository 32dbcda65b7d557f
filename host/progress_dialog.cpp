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

ProgressDialog::ProgressDialog(QWidget* parent, TarvexContext* ctx, TransferJob& job, Mode mode,
                               std::int32_t answerTimeoutMs)
    : ui::CopyWindow(parent, ctx, IdStop, answerTimeoutMs), ctx_(ctx), job_(job), mode_(mode) {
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
    placeStop(addButton(IdStop, QStringLiteral("Stop"), 68, 58, 44, 14));

    job_.done = 0;
    if (down)
        download_ = std::make_unique<ops::DownloadTransfer>(ctx_, job_.letter, job_.localFile, job_.total);
    else
        upload_ = std::make_unique<ops::UploadTransfer>(ctx_, job_.letter, job_.localFile, job_.total);
    bar_->setProgress(0, job_.total);

    ui::CentreInWorkArea(this);
}

ProgressDialog::~ProgressDialog() = default;

void ProgressDialog::stopOnLine() {
    if (download_) download_->close();
}

void ProgressDialog::showProgress() {
    job_.done = download_ ? download_->done() : upload_->done();
    bar_->setProgress(job_.done, job_.total);
}

void ProgressDialog::block() {
    if (download_)
        downloadStep();
    else
        uploadStep();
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
