/*
 * Shows a running log of lines sent and received, where a row's first character is its kind and
 * the rest its text. HistoryLine builds that form, and the painter and the accessible text take it
 * apart again, so the three must agree on it. LogExchange adds the rows to a list that
 * MakeHistoryList has set up.
 */
#include "ui/history_list.h"

#include "core/history.h"
#include "core/status.h"
#include "ui/list_routines.h"

#include <QPainter>

namespace ui {

namespace {
QString labelOf(const QString& line) {
    if (line.isEmpty()) return {};
    return QString::fromLatin1(core::HistoryLabel(line.at(0).toLatin1()));
}
}  // namespace

QString HistoryLine(QChar kind, const QString& text) {
    // One character less than the limit is kept, as the kind takes the first place.
    return QString(kind) + text.left(static_cast<int>(core::kHistoryLineMax) - 1);
}

QString historyAccessibleText(const QString& line) {
    const QString label = labelOf(line);
    const QString text = line.mid(1);
    return label.isEmpty() ? text : label + QLatin1Char(' ') + text;
}

void drawHistoryLine(QPainter& p, const LineDrawItem& item) {
    const LineColours c = lineColours(item, false);
    const QRect r = item.rect;
    p.fillRect(r, c.background);
    const int w = p.fontMetrics().horizontalAdvance(QStringLiteral("XXXX"));
    p.setPen(c.text);
    drawLineText(p, QRect(r.left(), r.top(), w + 4, r.height()), labelOf(item.text), Qt::AlignHCenter);
    p.setPen(greyTextColour(item.list));
    p.drawLine(r.left() + w + 4, r.top(), r.left() + w + 4, r.bottom());
    p.setPen(c.text);
    // The 1 is added because QRect::right() is the last pixel inside: with left 0, width 100 and w
    // 30 the text starts at 38 and is 62 wide.
    drawLineText(p, QRect(r.left() + w + 8, r.top(), r.right() - (r.left() + w + 8) + 1, r.height()),
                 item.text.mid(1));
    drawFocusMark(p, item);
}

void MakeHistoryList(LineList* list) {
    list->setSelectable(false);
    // Unsorted, so that new rows stay in the order of the exchange.
    list->setSorted(false);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    list->setDrawFunction(drawHistoryLine);
    list->setAccessibleTextFunction(historyAccessibleText);
}

void LogExchange(LineList* history, const std::optional<QString>& sent,
                 const std::optional<QString>& received, int status, int cap) {
    if (!history) return;
    if (sent) AddListLine(history, HistoryLine(QLatin1Char(core::kHistorySent), *sent), cap, true);
    if (received)
        AddListLine(history, HistoryLine(QLatin1Char(core::kHistoryReceived), *received), cap, true);
    // A status that has a text is logged last, marked as received; one without a text adds no row.
    if (const char* s = core::StatusText(status))
        AddListLine(history, HistoryLine(QLatin1Char(core::kHistoryReceived), QString::fromLatin1(s)),
                    cap, true);
    // Paints now instead of queuing an update, so the rows show even if the caller keeps the event
    // loop waiting.
    history->viewport()->repaint();
}

void drawCommandLine(QPainter& p, const LineDrawItem& item) {
    const LineColours c = lineColours(item);
    p.fillRect(item.rect, c.background);
    p.setPen(item.list->isGreyed() ? greyTextColour(item.list) : c.text);
    drawLineText(p, item.rect.adjusted(2, 0, 0, 0), item.text);
    drawFocusMark(p, item);
}

}  // namespace ui
