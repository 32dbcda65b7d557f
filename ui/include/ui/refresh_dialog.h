// "Refresh..." (dialog 123): a small window without buttons that sits on the list it refreshes
// and shows the address or file in hand while the refresh runs. The work is cut into steps that
// the dialog posts to itself, one address or one file per step, so that the dialog and the list
// repaint in between; the first step starts at the dialog's first paint.
#pragma once

#include "ui/export.h"

#include "ui/dialog.h"

#include <QPoint>

class QLabel;

namespace ui {

// The pause before a refresh's first step, which lets the line settle.
inline constexpr int kRefreshStartWaitMs = 500;

class TARVEX_UI_API RefreshDialog : public Dialog {
    Q_OBJECT
public:
    // The work of one refresh.
    class Work {
    public:
        virtual ~Work() = default;
        // On opening, before the dialog is shown.
        virtual void open(RefreshDialog&) {}
        // The start step, after the half-second wait that lets the line settle.
        virtual void start(RefreshDialog&) {}
        // One address or one file; true while there is more to do.
        virtual bool step(RefreshDialog&) = 0;
        // After the last step, before the dialog closes.
        virtual void finish(RefreshDialog&) {}
    };

    enum : int { IdItem = 3001, CmdStart = 3100, CmdStep = 3101 };

    // topLeft: where the dialog's top-left corner goes, in screen coordinates; startWaitMs: the
    // pause before the first step (a test that is about other things may shorten it).
    RefreshDialog(QWidget* parent, const QPoint& topLeft, Work& work, int startWaitMs = kRefreshStartWaitMs);

    // Field 3001: the address or file in hand, shown at once.
    void showItem(const QString& text);
    QString item() const;

    void command(int id) override;

protected:
    void firstPaint() override;

private:
    Work& work_;
    unsigned long startWaitMs_;
    QLabel* item_ = nullptr;
};

}  // namespace ui
