/*
 * Edits one location's serial settings: baud, stop bits, parity and port. The constructor
 * translates the stored bytes into list rows and button numbers, and OK translates them back into
 * the caller's record, held by reference. Apart from the baud byte, written back while the dialog
 * opens, the record changes only on OK. Each port row also carries its mapped device as item data,
 * which feeds both the open list and the label below the box.
 */
#include "comm_dialog.h"

#include "core/location_fields.h"
#include "core/location_rules.h"
#include "port_device_dialog.h"
#include "serial_devices.h"
#include "string_table.h"
#include "ui/window_routines.h"

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QStyledItemDelegate>
#include <QPushButton>
#include <QRadioButton>

namespace host {

namespace {

// Draws each port of the open list with the device it maps to beside its number.
class PortDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        // The base call comes first because it fills option->text from the model; text added
        // before it would be overwritten.
        QStyledItemDelegate::initStyleOption(option, index);
        const QString device = index.data(CommDialog::kDeviceRole).toString();
        option->text += QStringLiteral("   ") + (device.isEmpty() ? QStringLiteral("(no usable device)") : device);
    }
};
}  // namespace

CommDialog::CommDialog(core::CommParams& comm, QWidget* parent) : ui::Dialog(parent), comm_(comm) {
    setWindowTitle(QStringLiteral("Config Commiunation..."));
    setFixedSizeDlu(198, 116);

    addGroup(QStringLiteral("Baud"), 6, 4, 90, 28);
    baud_ = new QComboBox(this);
    addControl(baud_, kIdBaud, 12, 15, 78, 12);
    baud_->setAccessibleName(QStringLiteral("Baud"));

    addGroup(QStringLiteral("StopBits"), 6, 36, 90, 36);
    stops_ = new QButtonGroup(this);
    // The group ids 0 and 1 are what OK reads back through checkedId(); the parity ids 0 to 2
    // likewise are the button numbers the core conversions use.
    stops_->addButton(addRadio(kIdOneStop, QStringLiteral("1 Stop Bit "), 12, 47, 76, 10), 0);
    stops_->addButton(addRadio(kIdTwoStops, QStringLiteral("2 Stop Bits"), 12, 59, 76, 10), 1);

    addGroup(QStringLiteral("Parity"), 102, 4, 90, 48);
    parity_ = new QButtonGroup(this);
    parity_->addButton(addRadio(kIdNoParity, QStringLiteral("None Parity"), 108, 15, 76, 10), 0);
    parity_->addButton(addRadio(kIdOddParity, QStringLiteral("Odd Parity "), 108, 27, 76, 10), 1);
    parity_->addButton(addRadio(kIdEvenParity, QStringLiteral("Even Parity"), 108, 39, 76, 10), 2);

    addGroup(QStringLiteral("Com Port"), 102, 56, 90, 28);
    port_ = new QComboBox(this);
    addControl(port_, kIdPort, 108, 67, 78, 12);
    port_->setAccessibleName(QStringLiteral("Com Port"));
    port_->setItemDelegate(new PortDelegate(port_));
    QLabel* device = addLabel(kIdPortDevice, QString(), 102, 86, 90, 9);
    device->setAccessibleName(QStringLiteral("Device"));
    addButton(kIdMapPort, QStringLiteral("Device..."), 6, 78, 90, 14);

    addButton(ui::IdOk, QStringLiteral("OK"), 6, 96, 56, 14)->setDefault(true);
    addButton(ui::IdCancel, QStringLiteral("Cancel"), 70, 96, 56, 14);
    addButton(kIdDefault, QStringLiteral("Default"), 136, 96, 56, 14);

    // Nine consecutive string ids become rows 0 to 8, and the row is what the core functions
    // convert to and from a baud code.
    for (int id = kStrBaud300; id <= kStrBaud300 + 8; ++id) baud_->addItem(HostText(id));
    uint8_t code = static_cast<uint8_t>(comm_.baud);
    baud_->setCurrentIndex(core::BaudEntryOfCode(code));
    comm_.baud = static_cast<char>(code);

    // Any byte other than '1' shows as two stop bits, and OK then stores it as '2'.
    stops_->button(comm_.stopBits == '1' ? 0 : 1)->setChecked(true);
    parity_->button(core::ParityButtonOfByte(static_cast<uint8_t>(comm_.parity)))->setChecked(true);

    // Row and port number differ by one throughout: row 0 is Com1 and row 127 is Com128, which
    // still fits the port byte.
    for (int n = 1; n <= 128; ++n) port_->addItem(QStringLiteral(" Com%1:").arg(n));
    // Fills the label for row 0, which became current when the first item was added. If the
    // location uses that row, setCurrentIndex below changes nothing and sends no signal, so the
    // label must already be right.
    readPortDevices();
    // The open list needs more width than the closed box, because the delegate adds the device
    // name to each row.
    port_->view()->setMinimumWidth(port_->width() * 3);
    connect(port_, &QComboBox::currentIndexChanged, this, [this] { showPortDevice(); });
    port_->setCurrentIndex(core::PortEntryOfNumber(comm_.port));

    ui::CentreInWorkArea(this);
    control(ui::IdOk)->setFocus();
}

// Run again after a mapping is changed. The label is refreshed explicitly because new item data
// doesn't emit currentIndexChanged.
void CommDialog::readPortDevices() {
    for (int i = 0; i < port_->count(); ++i) port_->setItemData(i, MappingOfPort(i + 1).device, kDeviceRole);
    showPortDevice();
}

void CommDialog::showPortDevice() {
    auto* label = controlAs<QLabel>(kIdPortDevice);
    const QString device = port_->currentData(kDeviceRole).toString();
    const QString text = device.isEmpty() ? QStringLiteral("no usable device") : device;
    // A long device name is shortened in the middle, which keeps its start and end readable; the
    // tooltip holds it in full.
    label->setText(label->fontMetrics().elidedText(text, Qt::ElideMiddle, label->width()));
    label->setToolTip(text);
}

void CommDialog::command(int id) {
    switch (id) {
        case kIdMapPort: {
            ui::RestoreMainWindow();
            PortDeviceDialog d(port_->currentIndex() + 1, ListSerialDevices(), this);
            if (d.exec() == ui::IdOk) readPortDevices();
            return;
        }
        // Sets the controls only; the record takes the defaults when OK is pressed, so Cancel
        // still drops them.
        case kIdDefault: {
            uint8_t code = static_cast<uint8_t>(core::kDefaultBaudCode);
            baud_->setCurrentIndex(core::BaudEntryOfCode(code));
            stops_->button(core::kDefaultStopBits == '1' ? 0 : 1)->setChecked(true);
            parity_->button(core::ParityButtonOfByte(static_cast<uint8_t>(core::kDefaultParity)))->setChecked(true);
            port_->setCurrentIndex(core::kDefaultComPort - 1);
            auto* ok = controlAs<QPushButton>(ui::IdOk);
            ok->setDefault(true);
            ok->setFocus();
            return;
        }
        case ui::IdOk:
            // A code the list does not show (above "A") is kept rather than replaced.
            if (baud_->currentIndex() >= 0) comm_.baud = core::BaudCodeOfEntry(baud_->currentIndex());
            comm_.stopBits = stops_->checkedId() == 0 ? '1' : '2';
            comm_.parity = core::ParityByteOfButton(parity_->checkedId());
            comm_.port = static_cast<uint8_t>(port_->currentIndex() + 1);
            endDialog(ui::IdOk);
            return;
        case ui::IdCancel:
            endDialog(ui::IdCancel);
            return;
        default:
            return;
    }
}

}  // namespace host
