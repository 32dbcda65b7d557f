#include "ui/copy_window.h"

#include "ui/line_call.h"

namespace ui {

CopyWindow::CopyWindow(QWidget* parent, TarvexContext* ctx, int stopId, std::int32_t answerTimeoutMs)
    : Dialog(parent), ctx_(ctx), stopId_(stopId), holder_(answerTimeoutMs) {
    pacer_.mark(TickCount());
    timer_.setObjectName(QStringLiteral("timer100"));
    timer_.setInterval(kTickMs);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
    timer_.start();
    CloseBoxActsDuringLineCalls(this);
}

CopyWindow::~CopyWindow() {
    timer_.stop();
    // A window closed without finishing (its parent went first) gives the time-out back too,
    // without waiting: nothing of a window half gone may run in a wait's loop.
    if (held_) {
        PostToLineWorker([ctx = ctx_, value = holder_]() mutable { Tarvex_DelayEx(ctx, &value); });
    }
}

void CopyWindow::takeTimeout() {
    // The line's answer time-out for the copy, from before its first block; a taken value is
    // given back as 0 at the end.
    if (RunLineCall([this] { return Tarvex_DelayEx(ctx_, &holder_); }) != 0) {
        holder_ = 0;
        held_ = true;
    }
}

void CopyWindow::giveBackTimeout() {
    if (!held_) return;
    held_ = false;
    RunLineCall([this] { Tarvex_DelayEx(ctx_, &holder_); });
}

void CopyWindow::placeStop(QWidget* stop) { TakesInputDuringLineCalls(stop); }

void CopyWindow::command(int id) {
    if (id != stopId_ || finished_) return;
    // During a block the stop is marked; the tick stops once the block's call is over.
    if (busy_) {
        stopAsked_ = true;
        return;
    }
    stop();
}

void CopyWindow::stop() {
    busy_ = true;
    RunLineCall([this] { stopOnLine(); });
    finish(IdCancel);
}

void CopyWindow::finish(int result) {
    finished_ = true;
    timer_.stop();
    giveBackTimeout();
    endDialog(result);
}

void CopyWindow::tick() {
    if (!started_ || busy_ || finished_) return;
    if (!pacer_.due(TickCount())) return;
    busy_ = true;
    if (!timeoutTaken_) {
        timeoutTaken_ = true;
        takeTimeout();
    }
    if (!beforeBlock() || finished_) return;
    block();
    if (finished_) return;
    if (ctx_ && ctx_->lineOpen == 0) {
        // The line went away under the copy (the peer closed it, the device was pulled): no
        // block can move any more, and retrying would only say "not answering" for ever. The
        // copy ends as a stop does, without the stop's call on the line; the window that
        // started it says that the line was lost.
        finish(IdCancel);
        return;
    }
    if (stopAsked_) {
        stop();
        return;
    }
    pacer_.mark(TickCount());
    // The next tick comes one period after the end of this block, not one period after the
    // last tick: a tick that fell just short of the gap would otherwise cost a whole period.
    timer_.start();
    busy_ = false;
}

}  // namespace ui
