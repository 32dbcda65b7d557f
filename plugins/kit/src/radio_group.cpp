/*
 * Ties radio buttons that the dialog already holds to a QButtonGroup, and reads or sets them by
 * id.
 */
#include "kit/radio_group.h"

#include "ui/dialog.h"

#include <QButtonGroup>
#include <QRadioButton>

namespace kit {

RadioGroup::RadioGroup(ui::Dialog* d, std::initializer_list<int> ids)
    : RadioGroup(d, std::vector<int>(ids)) {}

// The QButtonGroup is a child of the dialog, which deletes it. Add the buttons before this runs:
// an id not found is skipped.
RadioGroup::RadioGroup(ui::Dialog* d, const std::vector<int>& ids)
    : dialog_(d), group_(new QButtonGroup(d)), ids_(ids) {
    for (int id : ids_) {
        if (auto* b = dialog_->controlAs<QRadioButton>(id)) group_->addButton(b, id);
    }
}

bool RadioGroup::isChecked(int id) const {
    auto* b = group_->button(id);
    return b && b->isChecked();
}

void RadioGroup::check(int id) {
    // An exclusive group refuses to clear its checked button; lift that while setting.
    group_->setExclusive(false);
    for (int other : ids_) {
        // An id outside the group matches no button, so all are cleared.
        if (auto* b = group_->button(other)) b->setChecked(other == id);
    }
    group_->setExclusive(true);
}

}  // namespace kit
