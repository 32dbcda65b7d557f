#include "copy.h"

#include "ops/block_pacer.h"
#include "ops/transfer.h"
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

CopyResult RunDownload(TarvexContext* ctx, char letter, std::FILE* file, int32_t total, Progress& progress) {
    using Step = ops::DownloadTransfer::Step;
    CopyTimeout timeout(ctx);
    ops::DownloadTransfer copy(ctx, letter, file, total);
    ops::BlockPacer pacer(kBlockGapMs);
    pacer.mark(ops::TickCount());
    progress.update(0, total);
    for (int stalled = 0;;) {
        WaitForGap(pacer);
        if (StopRequested()) {
            copy.close();
            return {CopyEnd::Stopped, copy.done()};
        }
        const Step step = copy.step();
        pacer.mark(ops::TickCount());
        switch (step) {
            case Step::Sent:
                stalled = 0;
                progress.update(copy.done(), total);
                break;
            case Step::ReadFailed:
                copy.close();
                return {CopyEnd::LocalFile, copy.done()};
            case Step::Closed:
                return {CopyEnd::Done, copy.done()};
            case Step::Refused:
            case Step::CloseRefused:
                if (++stalled >= kStalledStepLimit) {
                    if (step == Step::Refused) copy.close();
                    return {CopyEnd::Stalled, copy.done()};
                }
                break;
        }
    }
}

CopyResult RunUpload(TarvexContext* ctx, char letter, std::FILE* file, int32_t total, Progress& progress) {
    using Step = ops::UploadTransfer::Step;
    CopyTimeout timeout(ctx);
    ops::UploadTransfer copy(ctx, letter, file, total);
    ops::BlockPacer pacer(kBlockGapMs);
    pacer.mark(ops::TickCount());
    progress.update(0, total);
    for (int stalled = 0;;) {
        WaitForGap(pacer);
        if (StopRequested()) return {CopyEnd::Stopped, copy.done()};
        const Step step = copy.step();
        pacer.mark(ops::TickCount());
        switch (step) {
            case Step::Received:
                stalled = 0;
                progress.update(copy.done(), total);
                break;
            case Step::WriteFailed:
                return {CopyEnd::LocalFile, copy.done()};
            case Step::Finished:
                progress.update(copy.done(), total);
                return {CopyEnd::Done, copy.done()};
            case Step::NoData:
                if (++stalled >= kStalledStepLimit) return {CopyEnd::Stalled, copy.done()};
                break;
        }
    }
}

}  // namespace cli
