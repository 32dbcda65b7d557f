// The selection routines of the main window's Exchange panel, used by the panel's own commands
// and by the transfer, polling and terminal commands.
#pragma once

#include <QString>

#include <string>

namespace core {
struct ModelTraits;
}
namespace ui {
class LineList;
}

namespace host {

class MainWindow;

// The selected terminal-list line's index and text; -1 with no selection, in which case the
// first line is selected when selectFirst is set (the same button then acts on it).
int GetTerminalSelection(MainWindow& window, QString* text, bool selectFirst);
// The same for the local list.
int GetLocalSelection(MainWindow& window, QString* text, bool selectFirst);

// The model of the terminal at letter, from the model word of its header line; nullptr when the
// terminal is not listed or its model is not known.
const core::ModelTraits* ModelOfAddress(const ui::LineList* terminalList, char letter);
// Whether the terminal at letter refuses file copies and programs: its model has no drive.
bool RefusesFiles(MainWindow& window, char letter);

// Back to the normal layout, both lists at their own rectangles (connect and disconnect).
void ResetWideView(MainWindow& window);

// The current location's local directory; empty while disconnected.
std::string LocalDirectory(const MainWindow& window);

}  // namespace host
