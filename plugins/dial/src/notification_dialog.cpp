/*
 * Shows a fixed-size notice with one centred text; OK and Cancel both end it, each with its own id
 * as the result.
 */
#include "dial/notification_dialog.h"

#include "ui/window_routines.h"

#include <QLabel>
#include <QPushButton>

namespace dial {

NotificationDialog::NotificationDialog(QWidget* parent) : ui::Dialog(parent) {
    QFont f(QStringLiteral("Courier New"), 12);
    // The hint makes Qt choose another typewriter face where Courier New is missing.
    f.setStyleHint(QFont::TypeWriter);
    setFont(f);
    setWindowTitle(QStringLiteral("Notification"));
    setFixedSizeDlu(116, 64);
    QLabel* text = addLabel(0, QStringLiteral("Phone picked up noew"), 4, 12, 108, 12);
    text->setAlignment(Qt::AlignCenter);
    QPushButton* ok = addButton(ui::IdOk, QStringLiteral("OK"), 37, 38, 42, 14);
    ok->setDefault(true);
    ok->setFocus();
    ui::CentreInWorkArea(this);
}

void NotificationDialog::command(int id) {
    if (id == ui::IdOk || id == ui::IdCancel) endDialog(id);
}

}  // namespace dial
