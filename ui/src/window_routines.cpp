/*
 * Remembers one main window for the whole process, restores it when minimised, and places a window
 * by the size of its screen's work area.
 */
#include "ui/window_routines.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>

namespace ui {

namespace {
// QPointer turns null when the widget is destroyed, so callers of MainWindow must allow for null.
QPointer<QWidget>& mainWindowRef() {
    static QPointer<QWidget> w;
    return w;
}
}  // namespace

void SetMainWindow(QWidget* w) {
    mainWindowRef() = w;
}

QWidget* MainWindow() {
    return mainWindowRef().data();
}

void RestoreMainWindow() {
    QWidget* w = MainWindow();
    if (w && w->isMinimized()) w->showNormal();
}

void CentreInWorkArea(QWidget* w) {
    if (!w) return;
    QScreen* s = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    if (!s) return;
    const QRect W = s->availableGeometry();
    const QRect R = w->frameGeometry();
    w->move((W.width() - R.width()) / 2, (W.height() - R.height()) / 2);
}

}  // namespace ui
