// The list routines every window uses: whole lines filling a list, and capped appending.
#pragma once

#include "ui/export.h"

#include <QString>

namespace ui {

class LineList;

// The arithmetic of FitListItemHeight: for line height h and client height H, the new line
// height and the pixels the list must lose so that whole lines fill it.
struct LineFit {
    int lineHeight;
    int shrink;  // the list's top edge moves down by shrink / 2, its bottom edge up by the rest
};
TARVEX_UI_API LineFit FitLineHeight(int h, int H);

// The top line after a line was added: n lines now, v whole lines visible, t the old top line.
TARVEX_UI_API int TopLineAfterAdd(int n, int v, int t);

// Adjusts the list's line height, and if needed its height, so that whole lines fill it.
TARVEX_UI_API void FitListItemHeight(LineList* list);

// Appends text, dropping the first line first when the list already holds limit lines (0: no
// limit); with bringIntoView the newest line becomes the current line and is shown.
TARVEX_UI_API void AddListLine(LineList* list, const QString& text, int limit, bool bringIntoView);

}  // namespace ui
