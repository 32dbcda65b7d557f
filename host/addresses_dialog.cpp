/*
 * Lets the user pick terminal addresses from a multi-selection list and writes the choice back to
 * the caller's flag array, which it holds by reference and which must outlive the dialog. The
 * constructor turns flags into selected rows; from then on the list's selection is the only
 * working state. command() changes that selection for All and Clear, and copies it into the flags
 * on OK, so Cancel leaves them as they were.
 */
#include "addresses_dialog.h"

#include "core/address.h"
#include "core/location_rules.h"
#include "ui/line_list.h"
#include "ui/list_routines.h"
#include "ui/window_routines.h"

#include <QItemSelectionModel>
#include <QPushButton>

#include <algorithm>
#include <iterator>

namespace host {

AddressesDialog::AddressesDialog(core::Int32LE (&flags)[32], QWidget* parent)
    : ui::Dialog(parent), flags_(flags) {
    setWindowTitle(QStringLiteral("Addr..."));
    setFixedSizeDlu(130, 150);
    addGroup(QStringLiteral("Select"), 6, 4, 66, 140);
    ui::LineList* list = addList(kIdList, 12, 16, 54, 122);
    list->setSelectionMode(QAbstractItemView::MultiSelection);
    list->setAccessibleName(QStringLiteral("Addresses"));
    ui::FitListItemHeight(list);
    addButton(ui::IdOk, QStringLiteral("OK"), 78, 8, 46, 14)->setDefault(true);
    addButton(ui::IdCancel, QStringLiteral("Cancel"), 78, 26, 46, 14);
    addButton(kIdAll, QStringLiteral("All"), 78, 50, 46, 14);
    addButton(kIdClear, QStringLiteral("Clear"), 78, 68, 46, 14);

    // Row i stands for flag i, and the OK branch relies on the same order. Any non-zero flag shows
    // as selected, and Select adds to the selection without clearing the rows before it.
    for (int i = 0; i < core::kAddressCount; ++i) {
        list->addLine(QString(QLatin1Char(core::AddressLetter(i))));
        if (flags_[i] != 0)
            list->selectionModel()->select(list->model()->index(i, 0), QItemSelectionModel::Select);
    }
    ui::CentreInWorkArea(this);
    control(ui::IdOk)->setFocus();
}

void AddressesDialog::command(int id) {
    auto* list = controlAs<ui::LineList>(kIdList);
    QItemSelectionModel* sel = list->selectionModel();
    switch (id) {
        case kIdAll:
            list->selectAll();
            return;
        case kIdClear:
            sel->clearSelection();
            return;
        case ui::IdOk: {
            // Collected in a zeroed local array first, so a refused choice leaves the caller's
            // flags untouched.
            core::Int32LE chosen[32] = {};
            for (int i = 0; i < core::kAddressCount; ++i) chosen[i] = sel->isRowSelected(i, QModelIndex()) ? 1 : 0;
            if (core::CheckAddressFlags(chosen)) return;  // none chosen: OK waits, as tarvex refuses
            std::copy(std::begin(chosen), std::end(chosen), std::begin(flags_));
            endDialog(ui::IdOk);
            return;
        }
        case ui::IdCancel:
            endDialog(ui::IdCancel);
            return;
        default:
            return;
    }
}

}  // namespace host
