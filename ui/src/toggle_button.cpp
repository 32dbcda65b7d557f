/*
 * Draws a small fixed-size push button whose caption is not shown but picks its picture.
 * TogglePicture has makePicture paint the pictures on its first call and keeps them; paintEvent
 * lays the chosen one over the button colour, then adds a raised or pressed edge and the focus
 * mark.
 */
#include "ui/toggle_button.h"

#include "ui/paint_helpers.h"

#include <QPainter>

namespace ui {

namespace {
QImage makePicture(int id) {
    QImage img(kToggleWidth, kToggleHeight, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setPen(Qt::black);
    switch (id) {
        case 102:  // widen: one large window
            p.drawRect(6, 3, 11, 8);
            p.drawLine(6, 4, 17, 4);
            break;
        case 101:  // restore: two small windows, one behind the other
            p.drawRect(9, 2, 7, 6);
            p.drawLine(9, 3, 16, 3);
            // Blanks x 6 to 13 and y 5 to 11, the very pixels the front window covers, so the back
            // one does not show through.
            p.fillRect(6, 5, 8, 7, Qt::white);
            p.drawRect(6, 5, 7, 6);
            p.drawLine(6, 6, 13, 6);
            break;
        default:  // disabled: the widen picture in grey
            p.setPen(QColor(128, 128, 128));
            p.drawRect(6, 3, 11, 8);
            p.drawLine(6, 4, 17, 4);
            break;
    }
    return img;
}
}  // namespace

QImage TogglePicture(int id) {
    static const QImage s = makePicture(101), m = makePicture(102), off = makePicture(103);
    switch (id) {
        case 101: return s;
        case 102: return m;
        default: return off;
    }
}

ToggleButton::ToggleButton(const QString& caption, QWidget* parent) : QPushButton(caption, parent) {
    setAutoDefault(false);
    setFixedSize(kToggleWidth, kToggleHeight);
}

void ToggleButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect r = rect();
    p.fillRect(r, palette().color(QPalette::Button));

    int picture = 103;
    if (isEnabled()) {
        const QString t = text();
        // The caption's first letter is the state, so a reworded or translated caption can change
        // the picture; other letters give the grey one.
        picture = t.startsWith(QLatin1Char('M')) ? 102 : t.startsWith(QLatin1Char('S')) ? 101 : 103;
    }
    const bool pressed = isDown();
    const int shift = pressed ? 1 : 0;
    // A bitwise AND makes white see-through: FF over F0 leaves F0, while black stays 00. The mode
    // must go back to SourceOver before the edges, or their white lines would vanish.
    p.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
    p.drawImage(QPoint(shift, shift), TogglePicture(picture));
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);

    const int x0 = r.left(), y0 = r.top(), x1 = r.right(), y1 = r.bottom();
    if (pressed) {
        p.setPen(Qt::black);
        p.drawRect(r.adjusted(0, 0, -1, -1));
    } else {
        p.setPen(Qt::white);
        p.drawLine(x0, y0, x1 - 1, y0);
        p.drawLine(x0, y0, x0, y1 - 1);
        p.setPen(QColor(192, 192, 192));
        p.drawLine(x0 + 1, y0 + 1, x1 - 2, y0 + 1);
        p.drawLine(x0 + 1, y0 + 1, x0 + 1, y1 - 2);
        p.setPen(Qt::black);
        p.drawLine(x1, y0, x1, y1);
        p.drawLine(x0, y1, x1, y1);
        p.setPen(QColor(128, 128, 128));
        p.drawLine(x1 - 1, y0 + 1, x1 - 1, y1 - 1);
        p.drawLine(x0 + 1, y1 - 1, x1 - 1, y1 - 1);
    }
    // Moving both corners by the same shift keeps the mark's size and its place relative to the
    // picture.
    if (hasFocus()) drawFocusRect(p, r.adjusted(2 + shift, 2 + shift, -2 + shift, -2 + shift), Qt::black);
}

}  // namespace ui
