// The lines of the Exchange panel's two lists as the windows show and use them: the owner
// drawing of terminal and local lines, selection with the select-first rule, and replacing or
// removing one line by its key. The host's main window and the portable plug-in share these.
#pragma once

#include "ui/export.h"

#include "ui/byte_text.h"

#include "ui/line_list.h"

#include <QString>

class QPainter;

namespace ui {

// Where the columns of a terminal line end, as offsets from the line's left edge. The name
// column runs from the "X:\" column to nameEnd; "<USE>" from nameEnd to useEnd; the size
// right-aligned from useEnd to 4 pixels short of the right edge, drawn only with showInfo.
struct TerminalColumns {
    int nameEnd = 127;
    int useEnd = 190;
    bool showInfo = true;
};

// The Exchange panel's layout: the column width of the terminal list in its normal size, the
// information shown only while a list is widened.
TARVEX_UI_API TerminalColumns ExchangeColumns(int columnWidth, bool widened);

// One terminal-list line: "X:\" or a tree connector, the version ("?" when empty) or the name,
// then "<USE>" and the size when the columns show them.
TARVEX_UI_API void DrawTerminalLine(QPainter& p, const LineDrawItem& item, const TerminalColumns& columns);
// What a terminal line says to assistive tools: what DrawTerminalLine shows of it with every
// column, the version "?" for a terminal that gave none ("B:\?"), a file's "<USE>" and size
// after its name, blank-separated.
TARVEX_UI_API QString TerminalLineAccessibleText(const QString& line);

// One local-list line: the name up to columnWidth; while widened, the date up to 1.5 widths and
// the size right-aligned.
TARVEX_UI_API void DrawLocalLine(QPainter& p, const LineDrawItem& item, int columnWidth, bool widened);

// The selected line's index, its text copied into text when given. With no selection: -1, and
// with selectFirst the first line is selected (when there is one) so that the same command
// acts on it next time.
TARVEX_UI_API int GetListSelection(LineList* list, QString* text, bool selectFirst);

// Removes the first line that begins with key (without regard to case) and selects the line
// that now has its index, or the last line when it was the last. Returns the removed index, or
// -1 when no line begins with key.
TARVEX_UI_API int RemoveKeyedLine(LineList* list, const QString& key);

// Selects index, or the last line when index is past the end; nothing when the list is empty.
TARVEX_UI_API void SelectIndexOrLast(LineList* list, int index);

// The key of a line: its text up to and including the first TAB or vertical tab, the whole text
// when it has neither. Replaces the first line with that key, then adds the line (sorted into
// place) and selects it. Returns its index.
TARVEX_UI_API int PutListLine(LineList* list, const QString& line);

// Conversions between the lists' texts and the byte strings of core and the link library:
// FromBytes and ToBytes of ui/byte_text.h, which give back every byte exactly.

}  // namespace ui
