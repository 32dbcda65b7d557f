/*
 * Fits a list's line height to its client height, trimming the list by what is left over, and
 * appends lines under an optional limit, scrolling to the new one on request.
 */
#include "ui/list_routines.h"

#include "ui/line_list.h"

namespace ui {

LineFit FitLineHeight(int h, int H) {
    if (h <= 0 || H <= 0 || H % h == 0) return {h, 0};
    int best = h;
    int d = 0;
    // The height shrinks by at most a quarter and grows by at most half, so h + delta stays
    // positive. With h = 13 and H = 100 the remainders run 4, 2, 10, 1, 4, 15, 0, and height 10
    // wins.
    for (int i = 1; i <= h / 4; ++i) {
        const int candidates[] = {-i, 2 * i - 1, 2 * i};
        bool exact = false;
        for (int delta : candidates) {
            const int r = H % (h + delta);
            if (r < best) {
                best = r;
                d = delta;
            }
            if (r == 0) {
                exact = true;
                break;
            }
        }
        if (exact) break;
    }
    return {h + d, H % (h + d)};
}

int TopLineAfterAdd(int n, int v, int t) {
    if (n < v) return 0;
    if (t + v > n && n - v >= 0) return n - v;
    return t;
}

void FitListItemHeight(LineList* list) {
    const LineFit fit = FitLineHeight(list->lineHeight(), list->clientHeight());
    list->setLineHeight(fit.lineHeight);
    if (fit.shrink != 0) {
        const QRect g = list->geometry();
        list->setGeometry(g.x(), g.y() + fit.shrink / 2, g.width(), g.height() - fit.shrink);
    }
}

void AddListLine(LineList* list, const QString& text, int limit, bool bringIntoView) {
    int n = list->count();
    if (limit != 0 && n >= limit)
        list->removeLine(0);
    else
        ++n;
    list->addLine(text);
    if (!bringIntoView) return;
    const int top = TopLineAfterAdd(n, list->visibleLines(), list->topLine());
    if (top != list->topLine()) list->setTopLine(top);
    list->setCurrentLine(list->count() - 1);
}

}  // namespace ui
