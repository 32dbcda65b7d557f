/*
 * Lets the user pick, add, change and remove locations directly in the configuration block,
 * calling the saved callback after confirmed changes. The list is sorted and holds names alone, so
 * a line number says nothing about a record's slot; selectedIndex gets from one to the other by
 * looking the name up. That makes unique names a rule the dialog depends on, and onNew enforces
 * it. An empty name marks a free slot.
 */
#include "connect_dialog.h"

#include "location_dialog.h"
#include "string_table.h"
#include "ui/line_list.h"
#include "ui/list_routines.h"
#include "ui/message_box.h"
#include "ui/window_routines.h"
#include "ui/record_text.h"

#include <QPushButton>

namespace host {

namespace {
QString NameOf(const core::LocationRecord& r) {
    return ui::FromRecordText(core::FieldText(r.name));
}
}  // namespace

ConnectDialog::ConnectDialog(core::ConfigBlock& config, QWidget* parent, std::function<void()> saved)
    : ui::Dialog(parent), config_(config), saved_(std::move(saved)) {
    setWindowTitle(QStringLiteral("Connect..."));
    setFixedSizeDlu(180, 110);
    addGroup(QStringLiteral("Location"), 6, 4, 112, 100);
    ui::LineList* list = addList(kIdLocations, 12, 16, 100, 82);
    list->setSorted(true);
    list->setAccessibleName(QStringLiteral("Location"));
    ui::FitListItemHeight(list);
    addButton(ui::IdOk, QStringLiteral("OK"), 124, 8, 50, 14)->setDefault(true);
    addButton(ui::IdCancel, QStringLiteral("Cancel"), 124, 26, 50, 14);
    addButton(kIdNew, QStringLiteral("New..."), 124, 50, 50, 14);
    addButton(kIdEdit, QStringLiteral("Edit..."), 124, 68, 50, 14);
    addButton(kIdDelete, QStringLiteral("Delete"), 124, 86, 50, 14);

    // Free slots are left out, so the list can be shorter than the array.
    for (const core::LocationRecord& r : config_.locations)
        if (r.name[0] != '\0') list->addLine(NameOf(r));
    const int current = config_.currentIndex;
    // The index is -1 after the current location was deleted; the first line is selected then.
    if (current >= 0 && current < core::kLocationCount)
        list->setSelectedLine(list->findPrefix(NameOf(config_.locations[current])));
    else
        list->setSelectedLine(0);

    ui::CentreInWorkArea(this);
    control(ui::IdOk)->setFocus();
}

void ConnectDialog::save() const {
    if (saved_) saved_();
}

ui::LineList* ConnectDialog::locations() const { return controlAs<ui::LineList>(kIdLocations); }

// Returns -1 both when no line is selected and when no record carries the name. The text is turned
// back into record text first, since that is the form the names are stored in.
int ConnectDialog::selectedIndex() const {
    const int line = locations()->selectedLine();
    if (line < 0) return -1;
    return core::FindLocationByName(config_, ui::ToRecordText(locations()->text(line)));
}

void ConnectDialog::onOk() {
    if (locations()->selectedLine() < 0) return;
    config_.currentIndex = selectedIndex();
    save();
    endDialog(ui::IdOk);
}

void ConnectDialog::onNew() {
    const int slot = core::NewLocation(config_, core::DefaultDirectory());
    if (slot < 0) return;
    core::LocationRecord& r = config_.locations[slot];
    // The dialog writes into the slot itself, so after a name clash it reopens on the same record
    // with the entries still there.
    for (;;) {
        ui::RestoreMainWindow();
        LocationDialog d(r, this);
        if (d.exec() != ui::IdOk) {
            r.name[0] = '\0';  // the slot stays free
            return;
        }
        // Look for the name among the other records: this one must not find itself.
        const std::string name(core::FieldText(r.name));
        r.name[0] = '\0';
        const bool taken = core::FindLocationByName(config_, name) >= 0;
        // Put back before the result is tested, so a refused name is there to correct when the
        // dialog reopens.
        core::SetFieldText(r.name, name);
        if (!taken) break;
        ui::MessageBox(this, HostText(kStrNameExists), HostText(kStrName), ui::Buttons::Ok,
                       ui::Icon::Question);
    }
    save();
    ui::LineList* list = locations();
    // In a sorted list the new line can land anywhere; addLine's result tells where.
    list->setSelectedLine(list->addLine(NameOf(r)));
}

// The list line is not rewritten afterwards, so its text matches the record only as long as the
// edit leaves the name alone.
void ConnectDialog::onEdit() {
    const int i = selectedIndex();
    if (locations()->selectedLine() < 0 || i < 0) return;
    core::LocationRecord& r = config_.locations[i];
    r.nameLock = 1;
    ui::RestoreMainWindow();
    LocationDialog d(r, this);
    d.exec();
    // Whatever way it ended, the record holds what its sub-dialogs took.
    save();
}

void ConnectDialog::onDelete() {
    ui::LineList* list = locations();
    const int line = list->selectedLine();
    if (line < 0) return;
    // Looked up before the line is removed, because the lookup reads the selected line's text.
    const int i = selectedIndex();
    if (i >= 0) {
        if (i == config_.currentIndex) config_.currentIndex = -1;
        // Only the name goes: the rest of the record stays until the slot is reused.
        config_.locations[i].name[0] = '\0';
    }
    save();
    list->removeLine(line);
    list->setSelectedLine(line < list->count() ? line : list->count() - 1);
}

void ConnectDialog::command(int id) {
    switch (id) {
        case ui::IdOk: onOk(); return;
        case ui::IdCancel: endDialog(ui::IdCancel); return;
        case kIdNew: onNew(); return;
        case kIdEdit: onEdit(); return;
        case kIdDelete: onDelete(); return;
        default: return;
    }
}

}  // namespace host
