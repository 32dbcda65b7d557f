/*
 * Paints a progress bar in two steps: ProgressLookFor turns the counts into a caption and a blue
 * width, and DrawProgressBar paints that look. The widget stores the counts and the note, and
 * works the look out again at each paint from its current width.
 */
#include "ui/progress_bar.h"

#include <QPainter>
#include <QPixmap>

namespace ui {

namespace {

// a x b / c rounded to the nearest whole number, for non-negative a, b and positive c.
int64_t RoundedRatio(int64_t a, int64_t b, int64_t c) { return (a * b * 2 + c) / (c * 2); }

}  // namespace

ProgressLook ProgressLookFor(int32_t done, int32_t total, int width, const QString& bytesWord) {
    ProgressLook look;
    if (total > 0) {
        const int64_t d = done < 0 ? 0 : done;
        // Only the bar is capped: 150 of 100 reads 150% over a full bar. Rounding lets 199 of 200
        // read 100%.
        look.text = QString::number(RoundedRatio(d, 100, total)) + QLatin1Char('%');
        look.filled = static_cast<int>(RoundedRatio(d, width, total));
        if (look.filled > width) look.filled = width;
    } else {
        look.text = QString::number(done) + QLatin1Char(' ') + bytesWord;
        look.filled = width / 2;
    }
    return look;
}

void DrawProgressBar(QPainter& painter, const QRect& rect, const ProgressLook& look,
                     const QFont& font) {
    painter.fillRect(rect, Qt::white);
    const QRect blue(rect.left(), rect.top(), look.filled, rect.height());
    painter.fillRect(blue, QColor(0, 0, 255));
    painter.setFont(font);
    const int flags = Qt::AlignCenter | Qt::TextSingleLine;
    painter.setPen(Qt::black);
    painter.drawText(rect, flags, look.text);
    // The part of the text over the blue is white.
    painter.save();
    painter.setClipRect(blue);
    painter.setPen(Qt::white);
    painter.drawText(rect, flags, look.text);
    painter.restore();
}

ProgressBar::ProgressBar(QWidget* parent) : QWidget(parent) {
    // Qt will not clear the background, so paintEvent has to cover the whole widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setEnabled(false);  // shows, never takes input
    setFocusPolicy(Qt::NoFocus);
}

void ProgressBar::setProgress(int32_t done, int32_t total) {
    done_ = done;
    total_ = total;
    // repaint draws before it returns, so the bar moves even while the caller keeps the event loop
    // waiting.
    repaint();
}

void ProgressBar::setNote(const QString& note) {
    if (note == note_) return;
    note_ = note;
    repaint();
}

ProgressLook ProgressBar::look() const {
    ProgressLook look = ProgressLookFor(done_, total_, width(), bytesWord_);
    if (!note_.isEmpty()) look.text += QStringLiteral(" - ") + note_;
    return look;
}

QString RetryingNote() { return QStringLiteral("terminal not answering, retrying"); }

void ProgressBar::paintEvent(QPaintEvent*) {
    const qreal ratio = devicePixelRatioF();
    // Sized in device pixels: at a ratio of 1.5 a 200 by 20 bar gets a 300 by 30 canvas, which
    // keeps the text sharp.
    QPixmap canvas(size() * ratio);
    canvas.setDevicePixelRatio(ratio);
    {
        // This painter must end before the canvas is drawn to the widget, hence the inner block.
        QPainter off(&canvas);
        DrawProgressBar(off, rect(), look(), font());
    }
    QPainter on(this);
    on.drawPixmap(0, 0, canvas);
}

}  // namespace ui
