// Counts the paint events a widget gets while it is watched: a window that paints while a line
// call runs is alive.
#pragma once

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace testsupport {

class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* w) : watched_(w) {
        if (w) w->installEventFilter(this);
    }
    ~PaintCounter() override {
        if (watched_) watched_->removeEventFilter(this);
    }
    int count() const { return count_; }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++count_;
        return false;
    }

private:
    QPointer<QWidget> watched_;
    int count_ = 0;
};

}  // namespace testsupport
