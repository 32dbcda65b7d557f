// The widen/restore toggles of an Exchange panel: 24 by 16 pixels, caption "M" (offer to widen)
// or "S" (offer to restore). The caption stays the button's text, so it is also what a screen
// reader announces; the picture drawn on the face follows it.
#pragma once

#include "ui/export.h"

#include <QImage>
#include <QPushButton>

namespace ui {

inline constexpr int kToggleWidth = 24;
inline constexpr int kToggleHeight = 16;

// Pictures 101 ("S", restore), 102 ("M", widen) and 103 (disabled): black on white, combined
// with the button face by a bitwise AND.
TARVEX_UI_API QImage TogglePicture(int id);

class TARVEX_UI_API ToggleButton : public QPushButton {
    Q_OBJECT
public:
    explicit ToggleButton(const QString& caption, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* e) override;
};

}  // namespace ui
