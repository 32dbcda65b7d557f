/*
 * Lets the user pick a directory by typing it, double-clicking in the list or choosing a drive,
 * and writes it to the caller's character field on OK. The chooser holds the current path, its
 * entries and its drive; the controls are refilled from it by showPath after each change. Typed
 * text reaches the chooser when the edit loses the focus, and once more on OK. Cancel leaves the
 * field as it was.
 */
#include "ui/choose_directory_dialog.h"

#include "core/config_block.h"
#include "ui/line_list.h"
#include "ui/list_routines.h"
#include "ui/window_routines.h"

#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <cstring>

namespace ui {

namespace {
// strnlen stops at size, so a field filled to its last byte, without a closing zero, is not read
// past its end.
std::string FieldString(const char* field, std::size_t size) {
    return std::string(field, strnlen(field, size));
}
}  // namespace

ChooseDirectoryDialog::ChooseDirectoryDialog(char* field, std::size_t size, QWidget* parent)
    : ChooseDirectoryDialog(field, size, SystemDrives(), parent) {}

// Takes the drives from the caller; the shorter constructor passes the system's. The order
// matters: build fills the combo box from the chooser's drives, and showPath needs both the
// controls and an opened path.
ChooseDirectoryDialog::ChooseDirectoryDialog(char* field, std::size_t size,
                                             std::vector<std::string> drives, QWidget* parent)
    : Dialog(parent), field_(field), size_(size),
      chooser_(std::move(drives), core::DefaultDirectory()) {
    setWindowTitle(QStringLiteral("Choose Directory..."));
    setFixedSizeDlu(216, 150);
    build();
    chooser_.open(FieldString(field_, size_));
    showPath();
    CentreInWorkArea(this);
    control(IdOk)->setFocus();
}

void ChooseDirectoryDialog::build() {
    addGroup(QStringLiteral("Directory name"), 6, 4, 150, 120);
    edit_ = addEdit(kIdPath, 12, 16, 138, 12);
    // This limit counts UTF-16 units, while the field holds bytes, so onOk still has to check the
    // byte length.
    edit_->setMaxLength(static_cast<int>(DirectoryChooser::kMaxPath));
    edit_->installEventFilter(this);
    edit_->setAccessibleName(QStringLiteral("Directory name"));
    LineList* list = addList(kIdDirectories, 12, 32, 138, 86);
    list->setAccessibleName(QStringLiteral("Directories"));
    FitListItemHeight(list);

    addLabel(0, QStringLiteral("Drivers"), 6, 131, 30, 8);
    drives_ = new QComboBox(this);
    addControl(drives_, kIdDrives, 38, 129, 118, 12);
    drives_->setAccessibleName(QStringLiteral("Drivers"));
    for (const std::string& d : chooser_.drives())
        drives_->addItem(QString::fromStdString(DirectoryChooser::DriveText(d)));
    // activated comes from the user's choice only, not from setCurrentIndex. Choosing the drive
    // already current changes nothing.
    connect(drives_, &QComboBox::activated, this, [this](int i) {
        if (chooser_.chooseDrive(i)) showPath();
    });

    QPushButton* ok = addButton(IdOk, QStringLiteral("OK"), 162, 9, 48, 14);
    ok->setDefault(true);
    addButton(IdCancel, QStringLiteral("Cancel"), 162, 27, 48, 14);
}

// Lines go into the list in the order of the chooser's entries, so a line number serves as the
// index for enter.
void ChooseDirectoryDialog::showPath() {
    edit_->setText(QString::fromStdString(chooser_.path()));
    auto* list = controlAs<LineList>(kIdDirectories);
    QStringList lines;
    for (const std::string& e : chooser_.entries()) lines << QString::fromStdString(e);
    list->setLines(lines);
    const QSignalBlocker quiet(drives_);
    drives_->setCurrentIndex(chooser_.drive());
}

// Typing "/nosuch" while "/usr/" is current leaves the chooser's path unchanged if that directory
// can't be listed, and the edit goes back to "/usr/". Typing "/usr" only gains its separator,
// without refilling the list.
void ChooseDirectoryDialog::applyEdit() {
    const std::string before = chooser_.path();
    const std::string typed = edit_->text().toStdString();
    const std::string shown = chooser_.applyTyped(typed);
    if (chooser_.path() != before) {
        showPath();
    } else if (shown != typed) {
        edit_->setText(QString::fromStdString(shown));
    }
}

bool ChooseDirectoryDialog::eventFilter(QObject* watched, QEvent* event) {
    // The event is still passed on, so the edit handles its own loss of focus.
    if (watched == edit_ && event->type() == QEvent::FocusOut) applyEdit();
    return Dialog::eventFilter(watched, event);
}

void ChooseDirectoryDialog::onOk() {
    if (edit_->text().isEmpty()) return;
    // Enter reaches this without moving the focus, so no FocusOut has applied the text yet.
    applyEdit();
    const QByteArray path = edit_->text().toLocal8Bit();
    // A path longer than the field takes is never stored cut: the chooser refuses those.
    if (static_cast<std::size_t>(path.size()) >= size_) return;
    // Clearing the whole field removes the tail of a longer old path and supplies the closing
    // zero; the check above keeps one byte free for it.
    std::memset(field_, 0, size_);
    std::memcpy(field_, path.constData(), static_cast<std::size_t>(path.size()));
    endDialog(IdOk);
}

void ChooseDirectoryDialog::command(int id) {
    switch (id) {
        case IdOk: onOk(); return;
        case IdCancel: endDialog(IdCancel); return;
        case kIdDirectories: {
            const int i = controlAs<LineList>(kIdDirectories)->selectedLine();
            // A negative number means no line is selected; enter returns false when the directory
            // can't be entered, and the display then stays.
            if (i >= 0 && chooser_.enter(i)) showPath();
            return;
        }
        default: return;
    }
}

// The dialog lives only as long as this call, so field must stay valid until it returns.
int ChooseDirectory(QWidget* owner, char* field, std::size_t size) {
    ChooseDirectoryDialog d(field, size, owner);
    return d.exec();
}

}  // namespace ui
