// Message boxes: text, caption, buttons, icon and default button; the answer is the number of
// the button pressed: 1 OK, 2 Cancel, 6 Yes, 7 No.
#pragma once

#include "ui/export.h"

#include <QString>

class QWidget;

namespace ui {

enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };
enum class Icon { None, Information, Warning, Error, Question };

// defaultButton counts the buttons from 1 in the order of their names ("YesNo", 2: No).
// Escape and the close box answer Cancel, or No for Yes/No, or OK for OK alone.
TARVEX_UI_API int MessageBox(QWidget* owner, const QString& text, const QString& caption, Buttons buttons,
               Icon icon, int defaultButton = 1);

}  // namespace ui
