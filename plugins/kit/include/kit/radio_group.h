// Radio buttons of a dialog that exclude each other only within their own group (all of a
// dialog's radio buttons share one parent), and that a dialog can set one by one, all clear
// included, as a device dialog does when it opens.
#pragma once

#include <QObject>

#include <initializer_list>
#include <vector>

class QButtonGroup;
class QRadioButton;

namespace ui {
class Dialog;
}

namespace kit {

class RadioGroup {
public:
    // The buttons with these ids in dialog d; they must exist.
    RadioGroup(ui::Dialog* d, std::initializer_list<int> ids);
    RadioGroup(ui::Dialog* d, const std::vector<int>& ids);

    bool isChecked(int id) const;
    // Sets each button of the group explicitly: id checked (none when -1), every other clear.
    void check(int id);
    const std::vector<int>& ids() const { return ids_; }

private:
    ui::Dialog* dialog_;
    QButtonGroup* group_;
    std::vector<int> ids_;
};

}  // namespace kit
