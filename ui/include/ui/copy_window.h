// The window of a block-by-block copy, shared by the host and the HN700 tool: its timer 100
// ticks every 50 ms and moves at most one block per 50 ms counted from the end of the previous
// block; while it is open the line's answer time-out is held at 7500 ms (Tarvex_DelayEx) and
// given back when it ends; its "Stop" is taken while a block's call runs (the calls run off the
// window's thread) and acts once that block is over. A copy whose line closed under it (the
// context's line-open flag clear after a block) ends at once with Cancel, as a stop does. A
// window built on it lays out its own controls and says what one block and a stop do.
#pragma once

#include "ui/export.h"

#include "tarvex.h"
#include "ui/block_pacer.h"
#include "ui/dialog.h"

#include <QTimer>

#include <cstdint>

namespace ui {

class TARVEX_UI_API CopyWindow : public Dialog {
    Q_OBJECT
public:
    static constexpr int kTimerId = 100;
    static constexpr int kTickMs = 50;
    static constexpr std::int32_t kTransferTimeout = 7500;

    // stopId: the id of the window's "Stop" (placed by the window with addButton);
    // answerTimeoutMs: the line's answer time-out held while the window is open.
    CopyWindow(QWidget* parent, TarvexContext* ctx, int stopId, std::int32_t answerTimeoutMs = kTransferTimeout);
    ~CopyWindow() override;

    // Stop (stopId) and nothing else: Enter and Escape do not close the window.
    void command(int id) override;

    QTimer& timer() { return timer_; }

protected:
    void firstPaint() override { started_ = true; }
    // The frame's close (the close box, Alt+F4) is "Stop", during a block as well.
    void closeBox() override { command(stopId_); }

    // Marks the window's Stop as taking its click during a block.
    void placeStop(QWidget* stop);
    // Before each block: false when the copy ended there (it called finish()).
    virtual bool beforeBlock() { return true; }
    // One block: its line calls through ui::RunLineCall; may finish().
    virtual void block() = 0;
    // What "Stop" does on the line before the window ends with Cancel (a download closes its
    // terminal file); runs off the window's thread.
    virtual void stopOnLine() {}

    void finish(int result);
    bool finished() const { return finished_; }
    TarvexContext* link() const { return ctx_; }

private:
    void tick();
    void stop();
    void takeTimeout();
    void giveBackTimeout();

    TarvexContext* ctx_;
    int stopId_;
    QTimer timer_;
    BlockPacer pacer_;
    std::int32_t holder_ = kTransferTimeout;
    bool started_ = false;
    bool timeoutTaken_ = false;  // asked for, at the first tick
    bool held_ = false;          // the answer time-out is the copy's
    bool busy_ = false;
    bool finished_ = false;
    bool stopAsked_ = false;
};

}  // namespace ui
