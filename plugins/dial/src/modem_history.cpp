/*
 * Appends modem text to a history list and cuts its oldest lines. Both end by selecting the last
 * line and repainting at once; trimming a list below its limit changes nothing.
 */
#include "dial/modem_history.h"

#include "ui/line_list.h"

namespace dial {

void AddHistoryLines(ui::LineList* history, const QString& text) {
    if (!history) return;
    qsizetype start = 0;
    // The pass at i == size closes a last line without an ending. "OK\r\nNO" gives "OK" and "NO":
    // the empty run between \r and \n is dropped.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != QLatin1Char('\r') && text[i] != QLatin1Char('\n')) continue;
        if (i > start) history->addLine(text.mid(start, i - start));
        start = i + 1;
    }
    if (history->count() > 0) history->setCurrentLine(history->count() - 1);
    history->viewport()->repaint();
}

void TrimHistory(ui::LineList* history, int limit) {
    if (!history || history->count() < limit) return;
    const int surplus = history->count() - limit;
    if (surplus > 0) {
        QStringList lines = history->lines();
        lines.erase(lines.begin(), lines.begin() + surplus);
        history->setLines(lines);
    }
    if (history->count() > 0) history->setCurrentLine(history->count() - 1);
    history->viewport()->repaint();
}

}  // namespace dial
