// The splash dialog 129: shown at start, without owner, until its third one-second tick, a
// click inside it, Enter or Escape.
#pragma once

#include "ui/dialog.h"

#include <QTimer>

namespace host {

class SplashDialog : public ui::Dialog {
    Q_OBJECT
public:
    explicit SplashDialog(QWidget* parent = nullptr);
    void command(int id) override;
    int ticks() const { return ticks_; }

protected:
    void mousePressEvent(QMouseEvent* e) override;

private:
    void close(int result);
    QTimer timer_;  // timer 100
    int ticks_ = 0;
};

}  // namespace host
