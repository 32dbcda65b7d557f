// Window placement shared by every dialog.
#pragma once

#include "ui/export.h"

class QWidget;

namespace ui {

// The program's main window: the owner that dialogs restore before they open.
TARVEX_UI_API void SetMainWindow(QWidget* w);
TARVEX_UI_API QWidget* MainWindow();

// When the main window is minimised, restore it (before a command opens a modal dialog).
TARVEX_UI_API void RestoreMainWindow();

// Moves w, keeping its size, to the centre of the desktop work area: the new top-left corner is
// ((W.width - R.width) / 2, (W.height - R.height) / 2) without the work area's own origin.
TARVEX_UI_API void CentreInWorkArea(QWidget* w);

}  // namespace ui
