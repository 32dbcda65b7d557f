// Small drawing pieces the owner-drawn controls share.
#pragma once

#include <QColor>
#include <QRect>
#include <QString>

class QPainter;
class QWidget;

namespace ui {

// The grey-text colour of w's palette.
QColor greyTextColour(const QWidget* w);

// A dotted focus rectangle just inside r.
void drawFocusRect(QPainter& p, const QRect& r, const QColor& colour);

// Text on one line, vertically centred, clipped to r, no mnemonic processing.
void drawLineText(QPainter& p, const QRect& r, const QString& text, Qt::Alignment h = Qt::AlignLeft);

}  // namespace ui
