/*
 * Builds a settings dialog from a layout table and moves values between the caller's record and
 * the radio buttons. The constructor creates the buttons, groups them and then shows the record's
 * bytes; command() reads the buttons back on OK. The record and the current-only flag are
 * borrowed, not copied, so both must outlive the dialog. The terminal group is kept apart from the
 * others because it stands for no record byte.
 */
#include "kit/device_dialog.h"

#include "kit/list_kit.h"

#include <QPushButton>
#include <QRadioButton>

namespace kit {

DeviceDialog::DeviceDialog(const DeviceDialogLayout& layout, std::uint8_t* record, std::int32_t& currentOnly,
                           QWidget* parent)
    : ui::Dialog(parent), layout_(layout), record_(record), currentOnly_(currentOnly) {
    setWindowTitle(QStringLiteral("Config Device..."));
    setFixedSizeDlu(layout_.cx, layout_.cy);

    for (const RadioGroupPlace& g : layout_.groups) {
        addGroup(QString::fromLatin1(g.title), g.x, g.y, g.cx, g.cy);
        std::vector<int> ids;
        for (const RadioButtonPlace& b : g.buttons) {
            addRadio(b.id, QString::fromLatin1(b.text), b.x, b.y, b.cx, b.cy);
            ids.push_back(b.id);
        }
        // A group that starts with kIdCurrent chooses terminals, so groupOf() must not find it.
        if (!ids.empty() && ids.front() == kIdCurrent)
            terminal_ = std::make_unique<RadioGroup>(this, ids);
        else
            groups_.push_back(std::make_unique<RadioGroup>(this, ids));
    }
    // Three buttons 42 wide and four equal gaps: cx 148 gives a gap of 5 and buttons at 5, 52 and
    // 99.
    const int gap = (layout_.cx - 3 * 42) / 4;
    QPushButton* ok = addButton(ui::IdOk, QStringLiteral("OK"), gap, layout_.buttonsY, 42, 14);
    addButton(ui::IdCancel, QStringLiteral("Cancel"), 2 * gap + 42, layout_.buttonsY, 42, 14);
    addButton(kIdDefault, QStringLiteral("Default"), 3 * gap + 84, layout_.buttonsY, 42, 14);
    ok->setDefault(true);

    // Must come before ButtonOf(), which finds no button for a byte outside its set. It changes
    // the caller's record already here, before OK.
    Normalise(layout_.bytes, record_);
    for (const RadioByte& b : layout_.bytes) {
        const int id = ButtonOf(b, record_[b.offset]);
        if (RadioGroup* g = groupOf(id)) g->check(id);
    }
    if (terminal_) terminal_->check(currentOnly_ ? kIdCurrent : kIdAll);

    ok->setFocus();
    CentreInWorkArea(this);
}

RadioGroup* DeviceDialog::groupOf(int id) const {
    for (const auto& g : groups_) {
        for (int member : g->ids()) {
            if (member == id) return g.get();
        }
    }
    return nullptr;
}

void DeviceDialog::command(int id) {
    switch (id) {
        case ui::IdOk: {
            for (const RadioByte& b : layout_.bytes) {
                // The first choice finds the group for the whole byte, so the choices of one byte
                // must lie in one group.
                const RadioGroup* g = groupOf(b.choices.empty() ? -1 : b.choices.front().id);
                record_[b.offset] = static_cast<std::uint8_t>(
                    ChosenByte(b, [g](int button) { return g && g->isChecked(button); }));
            }
            // Fixed bytes go in last and win over a choice at the same offset.
            for (const FixedByte& f : layout_.fixed) record_[f.offset] = f.value;
            currentOnly_ = terminal_ && terminal_->isChecked(kIdCurrent) ? 1 : 0;
            endDialog(ui::IdOk);
            break;
        }
        case ui::IdCancel:
            endDialog(ui::IdCancel);
            break;
        case kIdDefault: {
            for (const RadioByte& b : layout_.bytes) {
                const int button = ButtonOf(b, static_cast<std::uint8_t>(b.fallback));
                if (RadioGroup* g = groupOf(button)) g->check(button);
            }
            auto* current = controlAs<QRadioButton>(kIdCurrent);
            // A disabled Current is not forced on; the present choice stays.
            if (terminal_ && current && current->isEnabled()) terminal_->check(kIdCurrent);
            RestoreDefaultButton(this);
            break;
        }
        default:
            break;
    }
}

}  // namespace kit
