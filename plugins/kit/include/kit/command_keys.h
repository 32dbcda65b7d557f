// The keys and clicks every Tool Box window answers alike. Enter runs the selected command
// while the Command list has the focus; Escape does nothing (the window stays); a double-click
// on the Command list runs the selected command; Exit closes the window; Delete (posted by the
// History list) empties the History while it has the focus. Running the selected command goes
// through a posted command, checked again when it runs because the focus may have moved in
// between, which posts base + the command's index.
#pragma once

namespace ui {
class Dialog;
class LineList;
}  // namespace ui

namespace kit {

inline constexpr int kCmdDeleteKey = 2003;
inline constexpr int kCmdRunSelected = 2004;

struct CommandKeys {
    int commandListId;
    int exitId;
    int base;  // command i runs as base + i
};

// Answers id when it is one of these keys and clicks; false for every other id.
bool HandleCommandKey(ui::Dialog& window, const CommandKeys& keys, int id, ui::LineList* commands,
                      ui::LineList* history);

}  // namespace kit
