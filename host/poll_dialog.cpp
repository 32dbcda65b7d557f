/*
 * Lets the user edit a PollJob in a modal dialog and pick its data file through a save chooser.
 * The constructor copies the job into the controls, and command() writes it back only on OK, so
 * leaving by Cancel changes nothing. The chooser returns a path or an empty text and never touches
 * the job itself; its result reaches the job through the name field.
 */
#include "poll_dialog.h"

#include "string_table.h"
#include "ui/message_box.h"
#include "ui/window_routines.h"

#include <QButtonGroup>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace host {

namespace {

// Keeps the chooser open until the chosen file's folder exists.
class PollFileDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    // Returning without the base call is what keeps the chooser open. An empty selection or a
    // folder skips the check and is left to QFileDialog.
    void accept() override {
        const QStringList files = selectedFiles();
        if (!files.isEmpty()) {
            const QFileInfo chosen(files.first());
            if (!chosen.isDir() && !chosen.absoluteDir().exists()) {
                ui::MessageBox(this, QDir::toNativeSeparators(chosen.absolutePath()), windowTitle(),
                               ui::Buttons::Ok, ui::Icon::Warning);
                return;
            }
        }
        QFileDialog::accept();
    }
};

}  // namespace

QString ChoosePollFile(QWidget* owner, const QString& start) {
    PollFileDialog chooser(owner, HostText(kStrSavePollFile));
    chooser.setOption(QFileDialog::DontUseNativeDialog);
    // The poll data file is appended to as often as replaced: choosing an existing one is the
    // usual case, not one to warn about.
    chooser.setOption(QFileDialog::DontConfirmOverwrite);
    chooser.setAcceptMode(QFileDialog::AcceptSave);
    chooser.setFileMode(QFileDialog::AnyFile);
    chooser.setNameFilter(HostText(kStrPollFilter));
    if (!start.isEmpty()) {
        const QFileInfo info(start);
        // When the folder is gone, the chooser stays in its default folder but still offers the
        // old file name.
        if (info.absoluteDir().exists()) chooser.setDirectory(info.absolutePath());
        chooser.selectFile(info.fileName());
    }
    if (chooser.exec() != QDialog::Accepted) return {};
    const QStringList files = chooser.selectedFiles();
    if (files.isEmpty()) return {};
    // Changing separators keeps the length, so a path of 279 characters passes, while one of 280
    // gives the same empty text as a cancel.
    const QString path = QDir::toNativeSeparators(files.first());
    // A path longer than the name field holds is refused, as a chooser with that room would.
    if (path.size() > PollJob::kMaxName) return {};
    return path;
}

PollDialog::PollDialog(PollJob& job, bool hasSelection, QWidget* parent)
    : ui::Dialog(parent), job_(job) {
    setWindowTitle(QStringLiteral("Poll..."));
    setFixedSizeDlu(200, 114);

    addGroup(QStringLiteral("Name"), 6, 4, 188, 32);
    name_ = addEdit(IdName, 12, 16, 124, 12);
    name_->setMaxLength(PollJob::kMaxName);
    name_->setAccessibleName(QStringLiteral("Name"));
    addButton(IdBrowser, QStringLiteral("Browser..."), 140, 15, 48, 14);

    addGroup(QStringLiteral("Terminal"), 6, 40, 90, 46);
    terminal_ = new QButtonGroup(this);
    // The group ids equal the control ids, which lets command() compare checkedId() with them
    // directly.
    terminal_->addButton(addRadio(IdCurrent, QStringLiteral("Current"), 12, 53, 76, 10), IdCurrent);
    terminal_->addButton(addRadio(IdAll, QStringLiteral("All"), 12, 68, 76, 10), IdAll);

    addGroup(QStringLiteral("Option"), 104, 40, 90, 46);
    option_ = new QButtonGroup(this);
    option_->addButton(addRadio(IdAppend, QStringLiteral("Append"), 110, 53, 76, 10), IdAppend);
    option_->addButton(addRadio(IdOverwrite, QStringLiteral("Overwrite"), 110, 68, 76, 10), IdOverwrite);

    auto* ok = addButton(ui::IdOk, QStringLiteral("OK"), 40, 94, 50, 14);
    ok->setDefault(true);
    addButton(ui::IdCancel, QStringLiteral("Cancel"), 110, 94, 50, 14);

    name_->setText(job_.fileName);
    control(IdCurrent)->setEnabled(hasSelection);
    // Without a selection "All" is checked even if the job says currentOnly, and OK then stores
    // currentOnly as false for the next poll.
    terminal_->button(hasSelection && job_.currentOnly ? IdCurrent : IdAll)->setChecked(true);
    option_->button(job_.append ? IdAppend : IdOverwrite)->setChecked(true);

    ui::CentreInWorkArea(this);
    ok->setFocus();
}

void PollDialog::command(int id) {
    switch (id) {
        case ui::IdOk:
            // An empty name leaves the dialog open and the job untouched; the check comes before
            // the first write, so the job is never half updated.
            if (name_->text().isEmpty()) return;
            job_.fileName = name_->text().left(PollJob::kMaxName);
            job_.currentOnly = terminal_->checkedId() == IdCurrent;
            job_.append = option_->checkedId() == IdAppend;
            endDialog(ui::IdOk);
            return;
        case ui::IdCancel:
            endDialog(ui::IdCancel);
            return;
        case IdBrowser: {
            // The chooser starts from the name the job holds, not from unsaved typing.
            const QString chosen = ChoosePollFile(this, job_.fileName);
            // Fills only the field; a cancelled or refused choice keeps what was typed there.
            if (!chosen.isEmpty()) name_->setText(chosen);
            return;
        }
        default:
            return;
    }
}

}  // namespace host
