/*
 * Paints the rows of the two exchange lists and offers small helpers that select, replace and
 * remove rows by key. Both painters take the same path: the row's text becomes bytes, core splits
 * the bytes into parts, and each part is drawn in a column cut from the row's rectangle. Column
 * edges are offsets from the row's left edge, not widget coordinates. The helpers pass row numbers
 * around, and such a number holds only until the next line is added or removed.
 */
#include "ui/exchange_lines.h"

#include "core/list_lines.h"

#include <QFontMetrics>
#include <QPainter>

namespace ui {

// A width of 101 gives edges at 101 and 151, because the halving drops the remainder.
// DrawLocalLine works out its second edge by the same formula, so change both together to keep the
// widened lists alike.
TerminalColumns ExchangeColumns(int columnWidth, bool widened) {
    return TerminalColumns{columnWidth, columnWidth + columnWidth / 2, widened};
}

namespace {

// An end before the start gives an empty column, never a negative width. That happens when a row
// is too narrow for the r.width() - 4 edge.
QRect Column(const QRect& line, int from, int to) {
    return QRect(line.left() + from, line.top(), std::max(0, to - from), line.height());
}

QChar FirstChar(const QString& s) { return s.isEmpty() ? QChar() : s.at(0); }

}  // namespace

void DrawTerminalLine(QPainter& p, const LineDrawItem& item, const TerminalColumns& columns) {
    if (item.disabled || item.list == nullptr) return;
    const LineColours colours = lineColours(item);
    p.fillRect(item.rect, colours.background);
    p.setPen(colours.text);

    const std::string bytes = ToBytes(item.text);
    const core::TerminalLineParts parts = core::SplitTerminalLine(bytes);
    const QRect& r = item.rect;
    // The first column is measured in the list's own font, so it follows a font change without a
    // fixed pixel width.
    const int w = QFontMetrics(item.list->font()).horizontalAdvance(QStringLiteral("X:\\"));
    const int leftEnd = w + 2;

    // A file under the file before it (same address) hangs from a tree connector.
    const QChar letter = FirstChar(item.text);
    // The neighbours are read from the list at paint time, so adding or removing a row can change
    // how the rows beside it look. With rows starting A, A, B and no header in second place, the
    // second gets a connector and, as B follows, no line further down.
    const bool underPrevious = !parts.header && item.index > 0 &&
                               FirstChar(item.list->text(item.index - 1)) == letter;
    if (underPrevious) {
        const bool moreBelow = item.index + 1 < item.list->count() &&
                               FirstChar(item.list->text(item.index + 1)) == letter;
        p.save();
        p.setPen(QPen(greyTextColour(item.list), 1, Qt::SolidLine));
        const int x = r.left() + leftEnd / 2;
        const int mid = r.top() + r.height() / 2;
        // The upright runs through the whole row when another row of the same letter follows, and
        // otherwise stops at the middle to form a corner.
        p.drawLine(x, r.top(), x, moreBelow ? r.bottom() : mid);
        p.drawLine(x, mid, r.left() + w, mid);
        p.restore();
    } else {
        drawLineText(p, Column(r, 0, leftEnd), FromBytes(std::string(parts.prefix)));
    }

    if (parts.header) {
        const QString version = FromBytes(std::string(parts.version));
        drawLineText(p, Column(r, leftEnd, columns.nameEnd),
                     version.isEmpty() ? QStringLiteral("?") : version);
    } else {
        drawLineText(p, Column(r, leftEnd, columns.nameEnd), FromBytes(std::string(parts.name)));
        if (columns.showInfo && parts.hasInfo) {
            if (parts.inUse)
                drawLineText(p, Column(r, columns.nameEnd, columns.useEnd), QStringLiteral("<USE>"));
            drawLineText(p, Column(r, columns.useEnd, r.width() - 4),
                         FromBytes(std::string(parts.info)), Qt::AlignRight);
        }
    }
    drawFocusMark(p, item);
}

// Gives the info even while the list is narrow and DrawTerminalLine leaves it out, so the spoken
// text does not depend on the widened state.
QString TerminalLineAccessibleText(const QString& line) {
    const std::string bytes = ToBytes(line);
    const core::TerminalLineParts parts = core::SplitTerminalLine(bytes);
    QString text = FromBytes(std::string(parts.prefix));
    if (parts.header) {
        const QString version = FromBytes(std::string(parts.version));
        return text + (version.isEmpty() ? QStringLiteral("?") : version);
    }
    text += FromBytes(std::string(parts.name));
    if (parts.hasInfo) {
        if (parts.inUse) text += QStringLiteral(" <USE>");
        if (!parts.info.empty()) text += QLatin1Char(' ') + FromBytes(std::string(parts.info));
    }
    return text;
}

void DrawLocalLine(QPainter& p, const LineDrawItem& item, int columnWidth, bool widened) {
    if (item.disabled) return;
    const LineColours colours = lineColours(item);
    p.fillRect(item.rect, colours.background);
    p.setPen(colours.text);
    const std::string bytes = ToBytes(item.text);
    const core::LocalLineParts parts = core::SplitLocalLine(bytes);
    const QRect& r = item.rect;
    drawLineText(p, Column(r, 0, columnWidth), FromBytes(std::string(parts.name)));
    if (widened) {
        const int half = columnWidth + columnWidth / 2;
        drawLineText(p, Column(r, columnWidth, half), FromBytes(std::string(parts.date)));
        drawLineText(p, Column(r, half, r.width() - 4), FromBytes(std::string(parts.size)),
                     Qt::AlignRight);
    }
    drawFocusMark(p, item);
}

// Returns -1 even when selectFirst has just selected row 0: the result tells what was selected
// before the call. In that case text is left untouched.
int GetListSelection(LineList* list, QString* text, bool selectFirst) {
    if (list == nullptr) return -1;
    const int i = list->selectedLine();
    if (i < 0) {
        if (selectFirst && list->count() > 0) list->setSelectedLine(0);
        return -1;
    }
    if (text) *text = list->text(i);
    return i;
}

void SelectIndexOrLast(LineList* list, int index) {
    const int n = list->count();
    if (n == 0) return;
    // After row 4 of five is removed, four remain and min(4, 3) selects row 3, the new last one.
    list->setSelectedLine(index < 0 ? 0 : std::min(index, n - 1));
}

int RemoveKeyedLine(LineList* list, const QString& key) {
    const int i = list->findPrefix(key);
    if (i < 0) return -1;
    list->removeLine(i);
    SelectIndexOrLast(list, i);
    return i;
}

int PutListLine(LineList* list, const QString& line) {
    qsizetype cut = -1;
    for (qsizetype k = 0; k < line.size(); ++k) {
        if (line.at(k) == QLatin1Char('\t') || line.at(k) == QLatin1Char('\v')) {
            cut = k + 1;
            break;
        }
    }
    // The key keeps its separator, so a line "AB\t2" replaces "AB\t1" but not "ABC\t1". A line
    // without a separator is its own key and replaces the first line that starts with it.
    const QString key = cut < 0 ? line : line.left(cut);
    const int old = list->findPrefix(key);
    if (old >= 0) list->removeLine(old);
    // The old line is gone before this, so the row returned is final. In a sorted list it need not
    // be the old line's row.
    const int i = list->addLine(line);
    list->setSelectedLine(i);
    return i;
}

}  // namespace ui
