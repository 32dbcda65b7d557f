#include "copy.h"

#include "ops/block_pacer.h"
#include "stop.h"

#include <chrono>
#include <thread>

namespace cli {

namespace {

// The copy's answer time-out for as long as it runs; the line's own again afterwards.
class CopyTimeout {
public:
    explicit CopyTimeout(TarvexContext* ctx) : ctx_(ctx) {
        if (Tarvex_DelayEx(ctx_, &holder_) == 0) holder_ = 0;
    }
    ~CopyTimeout() { Tarvex_DelayEx(ctx_, &holder_); }

private:
    TarvexContext* ctx_;
    int32_t holder_ = kCopyAnswerTimeoutMs;
};

// Waits until the pacer lets the next block start.
void WaitForGap(ops::BlockPacer& pacer) {
    while (!pacer.due(ops::TickCount())) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

}  // namespace

CopyResult RunCopy(TarvexContext* ctx, ops::CopyRun& copy, Progress& progress) {
    using Outcome = ops::CopyRun::Outcome;
    CopyTimeout timeout(ctx);
    ops::BlockPacer pacer(kBlockGapMs);
    pacer.mark(ops::TickCount());
    progress.update(0, copy.total());
    for (;;) {
        WaitForGap(pacer);
        if (StopRequested()) {
            copy.stop();
            return {Outcome::Retrying, true, copy.done(), "stopped"};
        }
        const Outcome step = copy.step();
        pacer.mark(ops::TickCount());
        switch (step) {
            case Outcome::Moved: progress.update(copy.done(), copy.total()); break;
            case Outcome::Retrying:
                // A line that went away does not come back by asking again.
                if (ctx->lineOpen == 0) return {Outcome::GaveUp, false, copy.done(), copy.reason(Outcome::GaveUp)};
                break;
            case Outcome::Done:
                progress.update(copy.done(), copy.total());
                return {step, false, copy.done(), {}};
            case Outcome::LocalFailed:
            case Outcome::GaveUp:
            case Outcome::TooLong:
            case Outcome::TooShort: return {step, false, copy.done(), copy.reason(step)};
        }
    }
}

}  // namespace cli
