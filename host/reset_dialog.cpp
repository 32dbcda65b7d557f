/*
 * Asks whether a reset concerns the current terminal or all of them, working directly on the
 * caller's flag: it presets the radio buttons, and only OK writes it back, so it must outlive the
 * dialog.
 */
#include "reset_dialog.h"

#include "ui/window_routines.h"

#include <QPushButton>
#include <QRadioButton>

namespace host {

ResetDialog::ResetDialog(QWidget* parent, bool& currentOnly) : ui::Dialog(parent), currentOnly_(currentOnly) {
    setWindowTitle(QStringLiteral("Reset..."));
    setFixedSizeDlu(126, 60);
    addGroup(QStringLiteral("Terminal"), 6, 4, 60, 48);
    addRadio(kIdCurrent, QStringLiteral("Current"), 14, 17, 48, 10)->setChecked(currentOnly);
    addRadio(kIdAll, QStringLiteral("All"), 14, 33, 48, 10)->setChecked(!currentOnly);
    QPushButton* ok = addButton(ui::IdOk, QStringLiteral("OK"), 72, 8, 48, 14);
    addButton(ui::IdCancel, QStringLiteral("Cancel"), 72, 27, 48, 14);
    ok->setDefault(true);
    ok->setFocus();
    ui::CentreInWorkArea(this);
}

void ResetDialog::command(int id) {
    if (id == ui::IdOk) {
        // Reading one button is enough: whenever "Current" is not checked, the choice counts as
        // "All".
        currentOnly_ = controlAs<QRadioButton>(kIdCurrent)->isChecked();
        endDialog(ui::IdOk);
    } else if (id == ui::IdCancel) {
        endDialog(ui::IdCancel);
    }
}

int ResetChoice(QWidget* parent, bool& currentOnly) {
    ResetDialog d(parent, currentOnly);
    return d.exec();
}

}  // namespace host
