// The background transfer and the transfer time-out.
#include "bulk.h"
#include "call_guard.h"

using namespace tarvex::link;

namespace {
int start(TarvexContext* ctx, BulkDirection direction, char letter, int timeoutMs, const char* name,
          TarvexBulk* bulk) {
    if (!name || !bulk) return 0;
    return setupCall(ctx, [&](LinkState& s) -> int {
        if (s.bulk.running) return 0;
        // A finished transfer not yet released by Tarvex_Delay is released here.
        finishBulk(s);
        return startBulk(s, direction, letter, timeoutMs, name, static_cast<uint8_t*>(bulk->buffer), bulk->size)
                   ? 1
                   : 0;
    });
}
}  // namespace

extern "C" {

// mode and kind are the caller's description of the transfer (1: whole file, 2: data file);
// this protocol moves every file the same way.
int TARVEX_CALL Tarvex_UpLoadEx(TarvexContext* ctx, char letter, int timeoutMs, int /*mode*/, const char* name, int /*kind*/,
                    TarvexBulk* bulk) {
    return start(ctx, BulkDirection::FromTerminal, letter, timeoutMs, name, bulk);
}

int TARVEX_CALL Tarvex_DnLoadEx(TarvexContext* ctx, char letter, int timeoutMs, int /*mode*/, const char* name, int /*kind*/,
                    TarvexBulk* bulk) {
    return start(ctx, BulkDirection::ToTerminal, letter, timeoutMs, name, bulk);
}

int TARVEX_CALL Tarvex_StLoad(TarvexContext* ctx, int mode, int32_t* sent, int32_t* received) {
    LinkState* s = stateOf(ctx);
    if (!s) {
        if (sent) *sent = 0;
        if (received) *received = 0;
        return TARVEX_ERROR;
    }
    BulkJob& job = s->bulk;
    if (mode == 1 && job.worker.joinable()) job.worker.join();
    // Without a transfer there is nothing moved: the counts of an earlier one do not count.
    if (sent) *sent = job.started ? job.sent.load() : 0;
    if (received) *received = job.started ? job.received.load() : 0;
    if (!job.started) return TARVEX_ERROR;
    const int r = job.running.load() ? 1 : job.result.load();
    if (mode == 1) publishLine(ctx, *s);
    return r;
}

int TARVEX_CALL Tarvex_Delay(TarvexContext* ctx, int /*value*/) {
    LinkState* s = stateOf(ctx);
    if (!s) return 0;
    finishBulk(*s);
    publishLine(ctx, *s);
    return 1;
}

int TARVEX_CALL Tarvex_DelayEx(TarvexContext* ctx, int32_t* value) {
    if (!value) return 0;
    return setupCall(ctx, [&](LinkState& s) -> int {
        if (s.bulk.running) return 0;
        s.session.setBudgetOverride(*value > 0 ? int(*value) : 0);
        return 1;
    });
}

}  // extern "C"
