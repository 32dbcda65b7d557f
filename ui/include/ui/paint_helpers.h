// Small drawing pieces the owner-drawn controls share.
#pragma once

#include "ui/export.h"

#include <QColor>
#include <QRect>
#include <QString>

class QPainter;
class QWidget;

namespace ui {

// The grey-text colour of w's palette.
TARVEX_UI_API QColor greyTextColour(const QWidget* w);

// A dotted focus rectangle just inside r.
TARVEX_UI_API void drawFocusRect(QPainter& p, const QRect& r, const QColor& colour);

// Text on one line, vertically centred, clipped to r, no mnemonic processing.
TARVEX_UI_API void drawLineText(QPainter& p, const QRect& r, const QString& text, Qt::Alignment h = Qt::AlignLeft);

}  // namespace ui
