// The History list: one line per exchange with the terminals, "S" sent, "R" received, "I" an
// information, drawn as a label column ("Send", "Recv", "Info") and the text. It never shows a
// selected line and keeps at most 1024 lines.
#pragma once

#include "ui/export.h"

#include "ui/line_list.h"

#include <optional>

namespace ui {

// Makes list a History list: no selection, History drawing and accessible texts.
TARVEX_UI_API void MakeHistoryList(LineList* list);

TARVEX_UI_API void drawHistoryLine(QPainter& p, const LineDrawItem& item);
TARVEX_UI_API QString historyAccessibleText(const QString& line);

// The kind letter and text as one History line, cut to 255 characters.
TARVEX_UI_API QString HistoryLine(QChar kind, const QString& text);

// Adds "S" and the sent text, "R" and the received text, and the status line of status (none
// for a code without a status text, 0 among them) with AddListLine (cap, brought into view),
// then repaints the list at once. Callers that count only the low 8 bits of a status pass
// status & 0xFF.
TARVEX_UI_API void LogExchange(LineList* history, const std::optional<QString>& sent,
                 const std::optional<QString>& received, int status, int cap);

// The Command list look: its fixed text, selection colours, grey text while the list is greyed.
TARVEX_UI_API void drawCommandLine(QPainter& p, const LineDrawItem& item);

}  // namespace ui
