/*
 * Shows a welcome window that ends by itself. The timer, a left click and the OK and Cancel
 * commands all lead to close(), which stops the timer before ending the dialog, so no later tick
 * can end it a second time.
 */
#include "splash_dialog.h"

#include "pictures.h"
#include "ui/window_routines.h"

#include <QLabel>
#include <QMouseEvent>

namespace host {

SplashDialog::SplashDialog(QWidget* parent) : ui::Dialog(parent) {
    setWindowTitle(QStringLiteral("Tarvex Comm Manager"));
    setWindowIcon(ProgramIcon());
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSizeDlu(186, 70);
    auto* icon = addLabel(0, QString(), 12, 14, 24, 24);
    icon->setPixmap(ProgramIcon().pixmap(32, 32));
    // Both texts wrap: the welcome does not fit one line of the label at the dialog font.
    addLabel(3001, QStringLiteral("Welcome to the Tarvex Communication Manager"), 44, 12, 136, 18)
        ->setWordWrap(true);
    addLabel(3002, QStringLiteral("Lines of data-collection terminals over serial, modem and TCP/IP."),
             44, 34, 136, 26)
        ->setWordWrap(true);
    ui::CentreInWorkArea(this);

    timer_.setInterval(1000);
    connect(&timer_, &QTimer::timeout, this, [this] {
        // The ticks come one second apart, so ticks_ reaches 3 about three seconds after the
        // start.
        if (++ticks_ >= 3) close(ui::IdOk);
    });
    timer_.start();
}

void SplashDialog::command(int id) {
    if (id == ui::IdOk || id == ui::IdCancel) close(id);
}

void SplashDialog::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) {
        close(ui::IdOk);
        return;
    }
    ui::Dialog::mousePressEvent(e);
}

// Hides QWidget::close() within this class, so a call here must pass the result.
void SplashDialog::close(int result) {
    timer_.stop();
    endDialog(result);
}

}  // namespace host
