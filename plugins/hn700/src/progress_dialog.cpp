/*
 * Copies one file between the PC and the terminal behind a small progress window, and asks for a
 * local name where one is needed. The constructor turns the caller's PortableTransfer into a
 * CopyRun; each call of block() then takes one step of that run and turns its outcome into bar
 * progress, a retry note, or a message and a result code. The transfer is held by reference, so it
 * must outlive the dialog, with its local file already open. The caller also closes or commits
 * that file after the dialog is gone. RunSaveAs is independent of the copy and changes the
 * caller's path only on OK.
 */
#include "progress_dialog.h"

#include "ui/exchange_lines.h"
#include "ui/line_call.h"
#include "ui/message_box.h"
#include "ui/progress_bar.h"
#include "ui/window_routines.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "ops/local_files.h"

#include <algorithm>
#include <tuple>

namespace hn700 {

ProgressDialog::ProgressDialog(QWidget* parent, TarvexContext* ctx, PortableTransfer& t, Mode mode)
    : ui::CopyWindow(parent, ctx, IdStop), ctx_(ctx), t_(t), mode_(mode) {
    // Download means from the PC to the terminal, so the local path is the source here and the
    // target in an upload.
    const bool down = mode == Mode::Download;
    setWindowTitle(down ? QStringLiteral("Downloading...") : QStringLiteral("Uploading..."));
    // With only the title hint beside the customised frame, the title bar has no close button; the
    // copy is ended with Stop.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSizeDlu(148, 80);
    addLabel(0, QStringLiteral("From"), 8, 12, 16, 8);
    addLabel(0, QStringLiteral("To"), 8, 24, 10, 8);
    const QString local = ui::FromBytes(t.localPath);
    for (const auto& [id, text, y] : {std::tuple{int(IdFrom), down ? local : t.terminalName, 12},
                                      std::tuple{int(IdTo), down ? t.terminalName : local, 24}}) {
        QLabel* field = addLabel(id, text, 32, y, 108, 8);
        // The label has to exist first, because its own font and width decide how much of the
        // middle is cut out; the tooltip keeps the full text.
        field->setText(field->fontMetrics().elidedText(text, Qt::ElideMiddle, field->width()));
        field->setToolTip(text);
    }
    bar_ = new ui::ProgressBar(this);
    addControl(bar_, IdBar, 8, 36, 132, 14);
    bar_->setEnabled(false);
    placeStop(addButton(IdStop, QStringLiteral("Stop"), 90, 58, 50, 12));

    t_.done = 0;
    // Must precede the rules below, which take the limit by value: 0 becomes 1, while the 2 set by
    // UploadFile and DownloadFile stays.
    if (t_.retryLimit == 0) t_.retryLimit = 1;
    const ops::CopyRules rules{t_.retryLimit, ops::GiveUpAction::RejectAndClose};
    if (down)
        copy_.emplace(ops::CopyRun::Download(ctx_, t_.letter, t_.localFile, t_.total, rules));
    else
        copy_.emplace(ops::CopyRun::Upload(ctx_, t_.letter, t_.localFile, t_.total, t_.bound, rules, ops::Pause::Never));
    bar_->setProgress(0, t_.total);
    ui::CentreInWorkArea(this);
}

ProgressDialog::~ProgressDialog() = default;

void ProgressDialog::stopOnLine() { copy_->stop(); }

// One step of the copy. Moved and Retrying return with the dialog still running; every other
// outcome ends it through finish(), whose code the caller reads from exec().
void ProgressDialog::block() {
    using Outcome = ops::CopyRun::Outcome;
    const bool down = mode_ == Mode::Download;
    const Outcome outcome = ui::RunLineCall([this] { return copy_->step(); });
    switch (outcome) {
        case Outcome::Moved:
            // Clears the note that an earlier Retrying may have left.
            bar_->setNote(QString());
            t_.done = copy_->done();
            bar_->setProgress(t_.done, t_.total);
            return;
        case Outcome::Retrying:  // the same block, or the close, goes again
            bar_->setNote(ui::RetryingNote());
            return;
        case Outcome::Done:  // an upload's end of file: its block carries no data
            t_.done = copy_->done();
            bar_->setProgress(t_.done, t_.total);
            finish(ui::IdOk);
            return;
        case Outcome::LocalFailed:
            // A download reads the local file and an upload writes it, hence the text by
            // direction.
            ui::MessageBox(this, down ? QStringLiteral("File read") : QStringLiteral("File write"),
                           QStringLiteral("Error"), ui::Buttons::Ok, ui::Icon::Error);
            finish(kLocalFailure);
            return;
        case Outcome::GaveUp:
            // The copy already rejected the last answer and closed a download's file, so that
            // the terminal does not keep it open (in use).
            ui::MessageBox(this, down ? QStringLiteral("DnLoad ") : QStringLiteral("UpLoad "), QStringLiteral("Error"),
                           ui::Buttons::Ok, ui::Icon::Error);
            finish(kRetryLimitReached);
            return;
        case Outcome::TooLong:
        case Outcome::TooShort:
            ui::MessageBox(this, QStringLiteral("UpLoad ") + t_.terminalName + QStringLiteral("\n\n") +
                                     QString::fromStdString(copy_->reason(outcome)),
                           QStringLiteral("Error"), ui::Buttons::Ok, ui::Icon::Error);
            // Shares the code of an exhausted retry limit, so StatusOf in transfer.cpp reports a
            // wrong length as TARVEX_TIMEOUT too.
            finish(kRetryLimitReached);
            return;
    }
}

namespace {

class SaveAsDialog : public ui::Dialog {
public:
    SaveAsDialog(QWidget* parent, const QString& terminalName, std::string& localPath)
        : ui::Dialog(parent), path_(localPath) {
        setWindowTitle(QStringLiteral("Save As..."));
        setFixedSizeDlu(148, 86);
        const QString path = ui::FromBytes(localPath);
        // A backslash wins over a slash. "C:\data\a.exe" is cut at index 7: directory "C:\data",
        // separator "\", name "a.exe". The separator found is used again when the path is rebuilt.
        const int cut = path.lastIndexOf(QLatin1Char('\\')) >= 0 ? path.lastIndexOf(QLatin1Char('\\'))
                                                                : path.lastIndexOf(QLatin1Char('/'));
        dir_ = cut >= 0 ? path.left(cut) : QString();
        sep_ = cut >= 0 ? path.at(cut) : QLatin1Char('/');
        addLabel(0, QStringLiteral("From"), 8, 10, 20, 8);
        addLabel(3002, terminalName, 32, 10, 108, 8);
        addLabel(0, QStringLiteral("To"), 8, 24, 20, 8);
        addLabel(3003, dir_, 32, 24, 108, 8);
        edit_ = addEdit(3004, 32, 38, 108, 12);
        // Set before the text, so a longer proposed name is cut to its first 12 characters.
        edit_->setMaxLength(12);
        edit_->setText(cut >= 0 ? path.mid(cut + 1) : path);
        addButton(ui::IdOk, QStringLiteral("OK"), 32, 62, 50, 14)->setDefault(true);
        addButton(ui::IdCancel, QStringLiteral("Cancel"), 90, 62, 50, 14);
        ui::CentreInWorkArea(this);
    }
    // An empty or refused name returns without a message and leaves the dialog open for another
    // try.
    void command(int id) override {
        if (id == ui::IdCancel) return endDialog(ui::IdCancel);
        if (id != ui::IdOk) return;
        const QString name = edit_->text();
        if (name.isEmpty()) return;
        const std::string path = ui::ToBytes(dir_ + sep_ + name);
        // The local path must stay a name inside the directory, and fit its field.
        if (!ops::IsSafeLocalName(ui::ToBytes(name)) || path.size() > 279) return;
        // The caller's string is written only here, after the checks; Cancel leaves it as it was.
        path_ = path;
        endDialog(ui::IdOk);
    }

private:
    std::string& path_;
    QString dir_;
    QChar sep_;
    QLineEdit* edit_ = nullptr;
};

}  // namespace

int RunSaveAs(QWidget* parent, const QString& terminalName, std::string& localPath) {
    SaveAsDialog d(parent, terminalName, localPath);
    return d.exec();
}

}  // namespace hn700
