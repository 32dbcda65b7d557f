/*
 * Copies one file to or from a terminal step by step and shows how far it has come. The
 * constructor builds the window and a CopyRun for the chosen direction; each block() runs one step
 * of that run and turns its outcome into a bar update, a retry note, or the end of the dialog. The
 * job record belongs to the caller and must outlive the dialog, since its done count is updated in
 * place.
 */
#include "progress_dialog.h"

#include "ops/copy_run.h"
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
    // A download goes towards the terminal, so "From" shows the local path and "To" the terminal's
    // file; an upload swaps the two.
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
    // The operator watches and stops a copy that stalls: no retry limit here.
    const ops::CopyRules rules{ops::CopyRules::kNoRetryLimit, ops::GiveUpAction::Close};
    // Only the upload is given job_.bound, the most it may bring; both directions get the same
    // rules and the file the caller has opened.
    copy_ = std::make_unique<ops::CopyRun>(
        down ? ops::CopyRun::Download(ctx_, job_.letter, job_.localFile, job_.total, rules)
             : ops::CopyRun::Upload(ctx_, job_.letter, job_.localFile, job_.total, job_.bound, rules));
    bar_->setProgress(0, job_.total);

    ui::CentreInWorkArea(this);
}

// Defined here because the header only declares ops::CopyRun, and the unique_ptr needs the
// complete type to delete it.
ProgressDialog::~ProgressDialog() = default;

void ProgressDialog::stopOnLine() { copy_->stop(); }

void ProgressDialog::showProgress() {
    job_.done = copy_->done();
    bar_->setProgress(job_.done, job_.total);
}

void ProgressDialog::block() {
    using Outcome = ops::CopyRun::Outcome;
    // The lambda does nothing but the step; the bar and the message boxes are touched only after
    // RunLineCall has handed back the outcome.
    const Outcome outcome = ui::RunLineCall([this] { return copy_->step(); });
    switch (outcome) {
        case Outcome::Moved:
            // Clears the retry note that an earlier block may have left, now that data moves
            // again.
            bar_->setNote(QString());
            showProgress();
            break;
        case Outcome::Retrying:
            bar_->setNote(ui::RetryingNote());  // the next tick tries again
            break;
        case Outcome::Done:
            // Takes over the final count before the dialog ends, so job_.done is up to date when
            // the caller gets the result.
            showProgress();
            finish(ui::IdOk);
            break;
        case Outcome::LocalFailed:
            // A download reads the local file and an upload writes it, so the mode decides which
            // of the two messages fits.
            ui::MessageBox(this, HostText(mode_ == Mode::Download ? kStrFileRead : kStrFileWrite), HostText(kStrError),
                           ui::Buttons::Ok, ui::Icon::Question);
            finish(ui::IdCancel);
            break;
        // These three outcomes share one message: the terminal's file, an empty line, then the
        // reason the run gives for this very outcome.
        case Outcome::GaveUp:
        case Outcome::TooLong:
        case Outcome::TooShort:
            // The old local file stays; the message says what the terminal did.
            ui::MessageBox(this, ui::FromBytes(job_.terminalText) + QStringLiteral("\n\n") +
                                     QString::fromStdString(copy_->reason(outcome)),
                           HostText(kStrError), ui::Buttons::Ok, ui::Icon::Question);
            finish(ui::IdCancel);
            break;
    }
}

}  // namespace host
