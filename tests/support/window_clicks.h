// Clicks as a mouse gives them: through the window system, to the point under a widget's centre,
// so that they meet whatever the window does with input at that moment.
#pragma once

#include "ui/line_call.h"

#include <QPoint>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace testsupport {

inline void ClickThroughWindow(QWidget* top, QWidget* target) {
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, target->mapTo(top, target->rect().center()));
}

// A double click on target: the first click's handler starts a line call, the second comes from
// a timer that fires during it. True when the second click did come while a call was running.
inline bool DoubleClickDuringCall(QWidget* top, QWidget* target) {
    bool secondInCall = false;
    QTimer::singleShot(0, [&] {
        secondInCall = ui::LineCallInProgress();
        ClickThroughWindow(top, target);
    });
    ClickThroughWindow(top, target);
    return secondInCall;
}

}  // namespace testsupport
