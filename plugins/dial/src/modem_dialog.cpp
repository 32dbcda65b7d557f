#include "dial/modem_dialog.h"

#include "dial/modem_settings.h"
#include "ui/record_text.h"
#include "ui/window_routines.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

#include <cstring>

namespace dial {

ModemDialog::ModemDialog(ModemCommandRequest& request, QWidget* parent)
    : ui::Dialog(parent), request_(request) {
    setWindowTitle(QStringLiteral("Modem"));
    setFixedSizeDlu(192, 80);
    QGroupBox* group = addGroup(QStringLiteral("Command"), 7, 7, 178, 40);
    setControlId(group, kIdCommandGroup);
    edit_ = addEdit(kIdCommandEdit, 14, 22, 164, 13);
    QPushButton* ok = addButton(ui::IdOk, QStringLiteral("OK"), 40, 57, 50, 14);
    addButton(ui::IdCancel, QStringLiteral("Cancel"), 102, 57, 50, 14);
    ok->setDefault(true);

    // The file is looked up afresh each time: the plug-in may have moved since the last time.
    const core::ConfigPaths paths = SettingsPaths(request_.modulePath);
    edit_->setMaxLength(static_cast<int>(kCommandTextMax));
    edit_->setText(QString::fromLatin1(ReadCommandText(paths, request_.command)));
    edit_->setCursorPosition(0);
    ok->setFocus();
    ui::CentreInWorkArea(this);
}

void ModemDialog::command(int id) {
    if (id == ui::IdOk) {
        // The modem takes one byte per character: one the text cannot keep is refused.
        if (ui::RefuseUnstorable(this, edit_->text(), windowTitle())) {
            edit_->setFocus();
            return;
        }
        const QByteArray text = edit_->text().toLatin1().left(static_cast<int>(kCommandTextMax));
        std::memset(request_.text, 0, sizeof request_.text);
        std::memcpy(request_.text, text.constData(), static_cast<std::size_t>(text.size()));
        // A file that cannot be written loses the edit; the command still goes out with it.
        WriteCommandText(SettingsPaths(request_.modulePath), request_.command, text.toStdString());
        endDialog(ui::IdOk);
    } else if (id == ui::IdCancel) {
        endDialog(ui::IdCancel);
    }
}

int RunModemDialog(ModemCommandRequest& request, QWidget* parent) {
    ModemDialog dialog(request, parent);
    return dialog.exec();
}

}  // namespace dial
