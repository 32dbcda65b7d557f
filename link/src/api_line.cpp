// Set-up calls shared by every kind of line: the context's life and opening/closing the line
// that the last Tarvex_TcpIp or Tarvex_SetupEx chose.
#include "bulk.h"
#include "call_guard.h"
#include "transport.h"

#include <algorithm>
#include <cstring>
#include <string>

using namespace tarvex::link;

extern "C" {

int TARVEX_CALL Tarvex_Init(TarvexContext* ctx) {
    if (!ctx) return 0;
    try {
        // A context initialised before (and not released) keeps its state, fresh.
        if (LinkState* old = stateOf(ctx)) {
            // The bulk job and its worker thread live inside the LinkState, so the transfer has to
            // end before the state is deleted.
            finishBulk(*old);
            delete old;
        }
        std::memset(ctx, 0, sizeof *ctx);
        // The allocation can throw; the handler below turns that into 0, since no exception may
        // reach a C caller.
        attachState(ctx, new LinkState);
        return 1;
    } catch (...) {
        std::memset(ctx, 0, sizeof *ctx);
        return 0;
    }
}

int TARVEX_CALL Tarvex_Done(TarvexContext* ctx) {
    if (!ctx) return 0;
    if (LinkState* state = stateOf(ctx)) {
        finishBulk(*state);
        state->session.disconnect();
        delete state;
    }
    // Also runs when no state was attached, so releasing such a context still answers 1.
    std::memset(ctx, 0, sizeof *ctx);
    return 1;
}

int TARVEX_CALL Tarvex_Connect(TarvexContext* ctx) {
    return setupCall(ctx, [](LinkState& s) -> int {
        finishBulk(s);
        if (s.session.isOpen()) s.session.disconnect();
        // Cleared before the attempt, so a failed connect cannot leave Tarvex_LastError treating
        // the line as one that was open and then lost.
        s.opened = false;
        if (s.session.connect()) {
            s.opened = true;
            return 1;
        }
        Transport* line = s.session.transport();
        if (!line) return refuse(s, "no line chosen");
        return refuse(s, line->reason(s.lineName),
                      line->permissionDenied() ? TARVEX_REASON_PERMISSION : TARVEX_REASON_LINE);
    });
}

int TARVEX_CALL Tarvex_Disconnect(TarvexContext* ctx) {
    return setupCall(ctx, [](LinkState& s) -> int {
        finishBulk(s);
        s.session.disconnect();
        s.opened = false;
        return 1;
    });
}

// Returns the reason's kind and copies its text; a null buffer or a size of 0 still gets the kind.
// The buffer is emptied first, so the early returns leave an empty string.
int TARVEX_CALL Tarvex_LastError(TarvexContext* ctx, char* buffer, int size) {
    if (buffer && size > 0) buffer[0] = 0;
    LinkState* s = stateOf(ctx);
    if (!s) return TARVEX_REASON_NONE;
    try {
        std::string text = s->reason;
        int kind = s->reasonKind;
        Transport* line = s->session.transport();
        // An open line that closed by itself: the transport knows why.
        if (text.empty() && line && !line->isOpen() && s->opened && !line->lastError().empty()) {
            // Reached only without a stored reason, which takes precedence. The opened flag tells
            // a lost line from one closed through Tarvex_Disconnect, which clears it.
            text = line->reason(s->lineName);
            kind = TARVEX_REASON_LINE;
        }
        if (text.empty()) return TARVEX_REASON_NONE;
        if (buffer && size > 0) {
            // One byte is kept for the terminator: with size 8, "no line chosen" is cut to the 7
            // bytes "no line" and the zero goes to buffer[7].
            const size_t n = std::min(text.size(), size_t(size - 1));
            std::memcpy(buffer, text.data(), n);
            buffer[n] = 0;
        }
        return kind;
    } catch (...) {
        return TARVEX_REASON_NONE;
    }
}

}  // extern "C"
