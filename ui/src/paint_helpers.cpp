/*
 * Small drawing helpers for widgets; the two that draw save and restore the painter, so the
 * caller's pen, brush and clip survive.
 */
#include "ui/paint_helpers.h"

#include "ui/byte_text.h"

#include <QPainter>
#include <QWidget>

namespace ui {

QColor greyTextColour(const QWidget* w) {
    return w->palette().color(QPalette::Disabled, QPalette::Text);
}

void drawFocusRect(QPainter& p, const QRect& r, const QColor& colour) {
    if (r.width() < 2 || r.height() < 2) return;
    p.save();
    QPen pen(colour);
    pen.setStyle(Qt::DotLine);
    pen.setWidth(0);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // A one-pixel pen makes drawRect cover one pixel more each way, so a 10 by 6 area is drawn as
    // 9 by 5 to stay inside r.
    p.drawRect(r.adjusted(0, 0, -1, -1));
    p.restore();
}

void drawLineText(QPainter& p, const QRect& r, const QString& text, Qt::Alignment h) {
    if (r.width() <= 0) return;
    p.save();
    // Narrows the caller's clip instead of replacing it.
    p.setClipRect(r, Qt::IntersectClip);
    // A name's bytes that are no text show as U+FFFD; the line keeps them.
    p.drawText(r, static_cast<int>(h | Qt::AlignVCenter | Qt::TextSingleLine), DisplayText(text));
    p.restore();
}

}  // namespace ui
