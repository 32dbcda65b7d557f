/*
 * Answers a terminal with ACK or NAK, then pauses if asked, and returns the status of the send.
 */
#include "ops/acknowledge.h"

#include <chrono>
#include <thread>

namespace ops {

void AcknowledgePause(const TarvexContext* ctx, Pause pause) {
    // The 75 ms wait needs both the caller's AsLineAsks and a nonzero ackPause; a null context
    // means no wait.
    if (pause == Pause::AsLineAsks && ctx != nullptr && ctx->ackPause != 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(75));
}

int AcknowledgeAnswer(TarvexContext* ctx, char letter, Pause pause) {
    const int status = Tarvex_ACK(ctx, letter);
    // The pause does not depend on the status, so a failed send waits as well.
    AcknowledgePause(ctx, pause);
    return status;
}

int RejectAnswer(TarvexContext* ctx, char letter, Pause pause) {
    const int status = Tarvex_NAK(ctx, letter);
    AcknowledgePause(ctx, pause);
    return status;
}

}  // namespace ops
