/*
 * Turns the raw key, double-click and button ids of a Tool Box window into commands; an id it does
 * not know gets false, so the window can handle it itself.
 */
#include "kit/command_keys.h"

#include "ui/dialog.h"
#include "ui/line_list.h"

namespace kit {

bool HandleCommandKey(ui::Dialog& window, const CommandKeys& keys, int id, ui::LineList* commands,
                      ui::LineList* history) {
    if (id == ui::IdOk) {  // Enter
        if (commands->hasFocus()) window.postCommand(kCmdRunSelected);
        return true;
    }
    if (id == ui::IdCancel) return true;  // Escape: the window stays
    if (id == keys.commandListId) {       // double-click
        window.postCommand(kCmdRunSelected);
        return true;
    }
    if (id == keys.exitId) {
        window.endDialog(0);
        return true;
    }
    if (id == kCmdDeleteKey) {
        if (history->hasFocus()) {
            history->clearLines();
            history->viewport()->repaint();
        }
        return true;
    }
    // Enter and double-click both end up here: row 2 with base 4000 posts 4002. Without focus on
    // the list or a selected row nothing runs.
    if (id == kCmdRunSelected) {
        const int i = commands->selectedLine();
        if (commands->hasFocus() && i >= 0) window.postCommand(keys.base + i);
        return true;
    }
    return false;
}

}  // namespace kit
