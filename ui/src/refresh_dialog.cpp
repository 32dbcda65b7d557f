#include "ui/refresh_dialog.h"

#include "ui/line_call.h"

#include <QLabel>
#include <QThread>

namespace ui {

RefreshDialog::RefreshDialog(QWidget* parent, const QPoint& topLeft, Work& work, int startWaitMs)
    : Dialog(parent), work_(work), startWaitMs_(startWaitMs < 0 ? 0 : static_cast<unsigned long>(startWaitMs)) {
    setWindowTitle(QStringLiteral("Refresh..."));
    // A caption without a close box: the refresh ends by itself.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSizeDlu(100, 34);
    addLabel(0, QStringLiteral("Searching..."), 8, 6, 84, 9);
    item_ = addLabel(IdItem, QStringLiteral("?"), 8, 18, 84, 9);
    move(topLeft);
    work_.open(*this);
}

void RefreshDialog::showItem(const QString& text) {
    item_->setText(text);
    item_->repaint();
}

QString RefreshDialog::item() const { return item_->text(); }

void RefreshDialog::firstPaint() { postCommand(CmdStart); }

void RefreshDialog::command(int id) {
    switch (id) {
        case CmdStart:
            // The wait before the first step keeps its length; the window paints meanwhile.
            RunLineCall([this] { QThread::msleep(startWaitMs_); });
            work_.start(*this);
            postCommand(CmdStep);
            break;
        case CmdStep:
            if (work_.step(*this)) {
                postCommand(CmdStep);
            } else {
                work_.finish(*this);
                endDialog(IdOk);
            }
            break;
        default:
            break;  // Enter, Escape and everything else: the refresh runs to its end
    }
}

}  // namespace ui
