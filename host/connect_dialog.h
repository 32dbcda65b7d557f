// Connect, dialog 109: the list of locations; makes, edits and deletes them and chooses the one
// to connect to. New, Edit and Delete take effect in the configuration block at once, whichever
// way the dialog ends.
#pragma once

#include "core/config_block.h"
#include "ui/dialog.h"

#include <functional>

namespace ui {
class LineList;
}

namespace host {

class ConnectDialog : public ui::Dialog {
    Q_OBJECT
public:
    enum Id : int { kIdLocations = 3000, kIdNew = 3001, kIdEdit = 3002, kIdDelete = 3003 };

    // saved: called each time a change to the locations has been confirmed (a new location's
    // OK, an edit, a delete, the choice of the current one), so that it reaches the file at once.
    explicit ConnectDialog(core::ConfigBlock& config, QWidget* parent = nullptr,
                           std::function<void()> saved = {});

    void command(int id) override;

    ui::LineList* locations() const;

private:
    void onOk();
    void onNew();
    void onEdit();
    void onDelete();
    int selectedIndex() const;  // the record of the selected entry, -1 when none

    void save() const;

    core::ConfigBlock& config_;
    std::function<void()> saved_;
};

}  // namespace host
