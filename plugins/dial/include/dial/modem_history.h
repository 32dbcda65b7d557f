// The modem tool's History: the raw text exchanged with the modem, one line per piece.
#pragma once

#include <QString>

namespace ui {
class LineList;
}

namespace dial {

inline constexpr int kHistoryLimit = 1024;

// Splits text at every carriage return and line feed; each non-empty piece becomes a new last
// line (runs of line ends give no empty lines). Then the last line becomes the current line,
// brought into view, and the list is repainted at once.
void AddHistoryLines(ui::LineList* history, const QString& text);

// With limit lines or more, removes lines from the top until limit remain, makes the last line
// current and repaints; with fewer, nothing.
void TrimHistory(ui::LineList* history, int limit);

}  // namespace dial
