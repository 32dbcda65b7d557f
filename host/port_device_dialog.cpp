/*
 * Lets the user pick one of the serial devices handed in and records the choice for a COM number.
 * The constructor fills the list in the order of found_, so a selected line number indexes found_
 * directly. On OK or a double-click command() hands that path to MapPort and closes once a file
 * was written; showNow() fills the top label from MappingOfPort.
 */
#include "port_device_dialog.h"

#include "ui/line_list.h"
#include "ui/list_routines.h"
#include "ui/message_box.h"
#include "ui/window_routines.h"

#include <QLabel>
#include <QPushButton>

namespace host {

QString DeviceLine(const SerialDevice& d) {
    return d.target.isEmpty() ? d.path : d.path + QStringLiteral("  (now ") + d.target + QLatin1Char(')');
}

PortDeviceDialog::PortDeviceDialog(int port, const QList<SerialDevice>& devices, QWidget* parent)
    : ui::Dialog(parent), port_(port), found_(devices) {
    setWindowTitle(QStringLiteral("Com Port Device"));
    setFixedSizeDlu(320, 140);
    addLabel(kIdNow, QString(), 6, 6, 308, 9);
    addLabel(0, QStringLiteral("Serial devices on this computer:"), 6, 20, 308, 9);
    ui::LineList* list = addList(kIdDevices, 6, 30, 308, 84);
    list->setAccessibleName(QStringLiteral("Serial devices"));
    ui::FitListItemHeight(list);
    for (const SerialDevice& d : found_) list->addLine(DeviceLine(d));
    // This line has no entry in found_: selecting it gives index 0 while found_.size() is 0, so
    // command() returns without mapping anything.
    if (found_.isEmpty()) list->addLine(QStringLiteral("(none found)"));
    list->setSelectedLine(found_.isEmpty() ? -1 : 0);
    addButton(ui::IdOk, QStringLiteral("OK"), 96, 120, 56, 14)->setDefault(true);
    addButton(ui::IdCancel, QStringLiteral("Cancel"), 168, 120, 56, 14);
    showNow();
    ui::CentreInWorkArea(this);
}

ui::LineList* PortDeviceDialog::devices() const { return controlAs<ui::LineList>(kIdDevices); }

// Needs the kIdNow label to exist already, which is why the constructor calls it after adding the
// controls.
void PortDeviceDialog::showNow() {
    const PortMapping now = MappingOfPort(port_);
    QString text = QStringLiteral("Com%1: ").arg(port_);
    if (now.device.isEmpty())
        text += QStringLiteral("no usable device in the port map");
    else
        text += now.device + (now.fromDefault ? QStringLiteral(" (the system's own)") : QString());
    controlAs<QLabel>(kIdNow)->setText(text);
}

void PortDeviceDialog::command(int id) {
    switch (id) {
        case ui::IdOk:
        case kIdDevices: {  // a double-click takes the device too
            const int i = devices()->selectedLine();
            if (i < 0 || i >= found_.size()) return;
            // The path comes from found_ and not from the list line, whose text may carry the
            // "(now ...)" part added by DeviceLine.
            written_ = MapPort(port_, found_[i].path);
            if (written_.empty()) {
                ui::MessageBox(this, QStringLiteral("The port map could not be written."), windowTitle(),
                               ui::Buttons::Ok, ui::Icon::Warning);
                return;
            }
            endDialog(ui::IdOk);
            return;
        }
        case ui::IdCancel: endDialog(ui::IdCancel); return;
        default: return;
    }
}

}  // namespace host
