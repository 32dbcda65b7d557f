#include "pictures.h"

#include <QPainter>
#include <QPixmap>

namespace host {

namespace {
QPixmap drawIcon(int size) {
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal u = size / 32.0;
    // A terminal: a dark case with a green screen and a line running off to the right.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 60, 90));
    p.drawRoundedRect(QRectF(3 * u, 4 * u, 20 * u, 24 * u), 3 * u, 3 * u);
    p.setBrush(QColor(120, 220, 140));
    p.drawRect(QRectF(6 * u, 7 * u, 14 * u, 9 * u));
    p.setBrush(QColor(200, 200, 210));
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c) p.drawRect(QRectF((6 + 5 * c) * u, (19 + 4 * r) * u, 3.5 * u, 2.5 * u));
    p.setPen(QPen(QColor(230, 140, 30), 2 * u));
    p.drawLine(QPointF(23 * u, 16 * u), QPointF(29 * u, 16 * u));
    p.drawLine(QPointF(29 * u, 16 * u), QPointF(29 * u, 6 * u));
    return pm;
}
}  // namespace

QIcon ProgramIcon() {
    QIcon icon;
    for (int s : {16, 32, 48}) icon.addPixmap(drawIcon(s));
    return icon;
}

}  // namespace host
