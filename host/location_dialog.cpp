/*
 * Edits a location record held by reference: the controls are created first, then filled from the
 * record, and OK checks them all before it writes anything back. The descriptions from
 * ops::LineTypes decide which fields a kind of line shows and needs, and a table ties each field
 * bit to its control and label. Clicks arrive in command, which switches the visible fields, opens
 * a sub-dialog or ends the dialog. Cancel only leaves the controls unread, so it cannot take back
 * what a sub-dialog has already put in the record.
 */
#include "location_dialog.h"

#include "addresses_dialog.h"
#include "comm_dialog.h"
#include "core/location_fields.h"
#include "ops/line_type.h"
#include "ui/choose_directory_dialog.h"
#include "ui/line_list.h"
#include "ui/window_routines.h"
#include "ui/record_text.h"

#include <iterator>

#include <QCheckBox>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

namespace host {

namespace {

// The list holds the values 1 to 5, so value v stands on line v - 1.
constexpr int kTimeoutValues = 5;

// "%02d seconds", in the highlight colours while the list has the focus.
void drawTimeoutLine(QPainter& p, const ui::LineDrawItem& item) {
    // The colours follow the focus and not the selection: the list is one line high, and the line
    // in view is the value.
    const bool focused = item.list->hasFocus();
    const QPalette& pal = item.list->palette();
    p.fillRect(item.rect, focused ? pal.color(QPalette::Highlight) : pal.color(QPalette::Base));
    p.setPen(focused ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::Text));
    // The list stores bare numbers, so "3" is drawn as "03 seconds"; load and the accessible text
    // work from the same bare number.
    const QString value = QString::asprintf("%02d seconds", item.text.toInt());
    ui::drawLineText(p, item.rect.adjusted(2, 0, -2, 0), value);
    if (focused) ui::drawFocusMark(p, item);
}


// The edit (or list) and label of each location field a kind of line may use.
struct FieldControls {
    // A bit, tested against the shows and needs masks of a line type.
    ops::LineField field;
    int control;
    int label;
};
// Labels are numbered in row order from the first of their group, so Dial's is 3005 + 2 = 3007.
// The name is left out because every kind of line has it; onOk checks it separately.
constexpr FieldControls kFieldControls[] = {
    {ops::kFieldCall, LocationDialog::kIdCall, LocationDialog::kIdCallLabel},
    {ops::kFieldInit, LocationDialog::kIdInit, LocationDialog::kIdCallLabel + 1},
    {ops::kFieldDial, LocationDialog::kIdDial, LocationDialog::kIdCallLabel + 2},
    {ops::kFieldHangup, LocationDialog::kIdHangup, LocationDialog::kIdCallLabel + 3},
    {ops::kFieldIpAddress, LocationDialog::kIdIpAddress, LocationDialog::kIdIpLabel},
    {ops::kFieldPort, LocationDialog::kIdPort, LocationDialog::kIdIpLabel + 1},
    {ops::kFieldTimeout, LocationDialog::kIdTimeout, LocationDialog::kIdIpLabel + 2},
};

// The radio button of each kind of line, in the order of ops::LineTypes().
int RadioOf(std::size_t index) { return LocationDialog::kIdDirect + static_cast<int>(index); }

}  // namespace

LocationDialog::LocationDialog(core::LocationRecord& record, QWidget* parent)
    : ui::Dialog(parent), record_(record) {
    setWindowTitle(QStringLiteral("Location..."));
    setFixedSizeDlu(222, 146);
    build();
    load();
    ui::CentreInWorkArea(this);
}

void LocationDialog::build() {
    addGroup(QStringLiteral("Name"), 6, 4, 150, 28);
    addEdit(kIdName, 12, 15, 138, 12)->setAccessibleName(QStringLiteral("Name"));

    addGroup(QStringLiteral("Type"), 6, 34, 150, 38);
    const auto types = ops::LineTypes();
    const int radioX[] = {12, 56, 100}, radioWidth[] = {40, 40, 50};
    // The radio buttons use ids 3002 to 3004 and the first label is 3005, so a fourth button would
    // collide with that label. A new kind of line needs new ids as well as a position.
    static_assert(std::size(radioX) == kIdCallLabel - kIdDirect, "one radio button per kind of line");
    for (std::size_t i = 0; i < types.size() && i < std::size(radioX); ++i)
        addRadio(RadioOf(i), QString::fromLatin1(types[i].name), radioX[i], 45, radioWidth[i], 10);
    addCheck(kIdAutoRate, QStringLiteral("Auto Rate"), 12, 58, 60, 10);

    const char* modemLabels[] = {"Call", "Init", "Dial", "Hangup"};
    // Ids and places both follow from the row: Hangup, row 3, gets label 3008 at height 128 and
    // edit 3012 at height 126. The order of the names must therefore match the order of the ids.
    for (int i = 0; i < 4; ++i) {
        addLabel(kIdCallLabel + i, QString::fromLatin1(modemLabels[i]), 8, 80 + 16 * i, 34, 8);
        addEdit(kIdCall + i, 44, 78 + 16 * i, 112, 12)
            ->setAccessibleName(QString::fromLatin1(modemLabels[i]));
    }
    const char* ipLabels[] = {"IP Addr", "Port", "Timeout"};
    for (int i = 0; i < 3; ++i)
        addLabel(kIdIpLabel + i, QString::fromLatin1(ipLabels[i]), 8, 80 + 16 * i, 34, 8);
    addEdit(kIdIpAddress, 44, 78, 112, 12)->setAccessibleName(QStringLiteral("IP Addr"));
    addEdit(kIdPort, 44, 94, 112, 12)->setAccessibleName(QStringLiteral("Port"));

    ui::LineList* timeout = addList(kIdTimeout, 44, 110, 60, 12);
    timeout->setAccessibleName(QStringLiteral("Timeout"));
    timeout->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    timeout->setDrawFunction(drawTimeoutLine);
    timeout->setAccessibleTextFunction(
        [](const QString& t) { return QString::asprintf("%02d seconds", t.toInt()); });
    // One line fills the whole client area, so scrolling changes the value shown. This makes the
    // top line the chosen one, which onOk depends on.
    timeout->setLineHeight(timeout->clientHeight());

    addButton(ui::IdOk, QStringLiteral("OK"), 164, 8, 52, 14)->setDefault(true);
    addButton(ui::IdCancel, QStringLiteral("Cancel"), 164, 26, 52, 14);
    addButton(kIdAddresses, QStringLiteral("Addr..."), 164, 50, 52, 14);
    addButton(kIdPath, QStringLiteral("Path..."), 164, 68, 52, 14);
    addButton(kIdComm, QStringLiteral("Comm..."), 164, 86, 52, 14);
}

ui::LineList* LocationDialog::timeoutList() const { return controlAs<ui::LineList>(kIdTimeout); }

QString LocationDialog::text(int id) const { return controlAs<QLineEdit>(id)->text(); }

void LocationDialog::load() {
    struct Field {
        int id;
        char* data;
        int size;
    } fields[] = {
        {kIdName, record_.name, core::kRecNameSize},
        {kIdCall, record_.call, core::kRecCallSize},
        {kIdInit, record_.init, core::kRecInitSize},
        {kIdDial, record_.dial, core::kRecDialSize},
        {kIdHangup, record_.hangup, core::kRecHangupSize},
        {kIdIpAddress, record_.ipAddress, core::kRecIpAddressSize},
        {kIdPort, record_.port, core::kRecPortSize},
    };
    for (const Field& f : fields) {
        auto* e = controlAs<QLineEdit>(f.id);
        // One byte is kept for the terminating zero: a 10-byte field takes 9 characters.
        e->setMaxLength(f.size - 1);
        // strnlen stops at the field's size, so a field filled to its last byte without a zero is
        // still read within its bounds.
        e->setText(ui::FromRecordText(std::string_view(f.data, strnlen(f.data, static_cast<size_t>(f.size)))));
        e->setCursorPosition(0);  // the start of a long command is what identifies it
    }

    ui::LineList* timeout = timeoutList();
    for (int v = 1; v <= kTimeoutValues; ++v) timeout->addLine(QString::number(v));
    const int value = core::ReadTimeoutField(record_.timeout);
    if (value >= 1 && value <= kTimeoutValues) {
        timeout->setSelectedLine(value - 1);
        timeout->setTopLine(value - 1);
    }

    const auto types = ops::LineTypes();
    // A type that matches no description checks no button; checkedType then gives 0 and OK does
    // nothing until one is chosen.
    for (std::size_t i = 0; i < types.size(); ++i)
        if (types[i].type == record_.type) controlAs<QRadioButton>(RadioOf(i))->setChecked(true);
    controlAs<QCheckBox>(kIdAutoRate)->setChecked(record_.autoRate != 0);
    // Until this call the modem and TCP/IP controls lie on top of each other.
    ShowTypeControls(record_.type);

    auto* name = controlAs<QLineEdit>(kIdName);
    // A locked name is shown but cannot be edited, and a disabled edit cannot take the focus,
    // hence the test on the next line.
    name->setEnabled(record_.nameLock == 0);
    if (name->isEnabled()) name->setFocus();
}

void LocationDialog::ShowTypeControls(int type) {
    // The range is tested before the cast: 256 would otherwise be looked up as 0, and -1 as 255.
    const ops::LineType* kind = type >= 0 && type <= 255 ? ops::LineTypeOf(static_cast<std::uint8_t>(type)) : nullptr;
    if (!kind) return;
    for (const FieldControls& f : kFieldControls) {
        const bool on = (kind->shows & f.field) != 0;
        control(f.control)->setVisible(on);
        control(f.label)->setVisible(on);
    }
    // These two are greyed, not hidden, as nothing else takes their place.
    control(kIdAutoRate)->setEnabled(kind->autoRate);
    control(kIdComm)->setEnabled(kind->serialSettings);
}

int LocationDialog::checkedType() const {
    const auto types = ops::LineTypes();
    for (std::size_t i = 0; i < types.size(); ++i)
        if (controlAs<QRadioButton>(RadioOf(i))->isChecked()) return types[i].type;
    return 0;
}

// Every check comes before the first store, so a refused OK has written nothing and the dialog
// stays open. An empty name, no usable type or an empty needed field returns without a message.
void LocationDialog::onOk() {
    if (text(kIdName).isEmpty()) return;
    const int type = checkedType();
    const ops::LineType* kind = type ? ops::LineTypeOf(static_cast<std::uint8_t>(type)) : nullptr;
    if (!kind) return;
    // Only what the chosen kind needs must be filled; an empty field of another kind does not hold
    // up OK.
    for (const FieldControls& f : kFieldControls)
        if ((kind->needs & f.field) != 0 && text(f.control).isEmpty()) return;
    // A character the single-byte fields cannot keep is refused, never stored as "?": two names
    // would otherwise become one.
    for (int id : {int(kIdName), int(kIdCall), int(kIdInit), int(kIdDial), int(kIdHangup), int(kIdIpAddress),
                   int(kIdPort)}) {
        // Hidden fields are checked too, because they are stored too. The accessible name set in
        // build tells the user which field is meant.
        if (ui::RefuseUnstorable(this, text(id), control(id)->accessibleName())) {
            control(id)->setFocus();
            return;
        }
    }

    auto store = [this](char* field, std::size_t size, int id) {
        core::SetFieldText(field, size, ui::ToRecordText(text(id)));
    };
    store(record_.name, core::kRecNameSize, kIdName);
    record_.type = static_cast<std::uint8_t>(type);
    // A disabled check box still holds what the user left in it.
    record_.autoRate = controlAs<QCheckBox>(kIdAutoRate)->isChecked() ? 1 : 0;
    // The fields of all kinds are stored, whichever is chosen, so a location switched from modem
    // to TCP/IP and back keeps its modem commands.
    store(record_.call, core::kRecCallSize, kIdCall);
    store(record_.init, core::kRecInitSize, kIdInit);
    store(record_.dial, core::kRecDialSize, kIdDial);
    store(record_.hangup, core::kRecHangupSize, kIdHangup);
    store(record_.ipAddress, core::kRecIpAddressSize, kIdIpAddress);
    store(record_.port, core::kRecPortSize, kIdPort);
    // The top line is used, not the selected one, since the scroll bar can move the view without a
    // new selection.
    core::StoreTimeoutField(record_.timeout, timeoutList()->topLine());
    endDialog(ui::IdOk);
}

void LocationDialog::command(int id) {
    switch (id) {
        case ui::IdOk: onOk(); return;
        case ui::IdCancel: endDialog(ui::IdCancel); return;
        case kIdDirect:
        case kIdModem:
        case kIdTcpIp:
            ShowTypeControls(checkedType());
            return;
        case kIdAddresses: {
            ui::RestoreMainWindow();
            // The dialog works on the record's flags themselves, so nothing is copied back after
            // exec and its result is not needed. The path and line settings below are handled the
            // same way.
            AddressesDialog d(record_.addressFlags, this);
            d.exec();
            return;
        }
        case kIdPath: {
            ui::RestoreMainWindow();
            ui::ChooseDirectory(this, record_.directory, core::kRecDirectorySize);
            return;
        }
        case kIdComm: {
            ui::RestoreMainWindow();
            CommDialog d(record_.comm, this);
            d.exec();
            return;
        }
        default:
            return;
    }
}

}  // namespace host
