// Set-up calls shared by every kind of line: the context's life and opening/closing the line
// that the last Tarvex_TcpIp or Tarvex_SetupEx chose.
#include "bulk.h"
#include "call_guard.h"

#include <cstring>

using namespace tarvex::link;

extern "C" {

int Tarvex_Init(TarvexContext* ctx) {
    if (!ctx) return 0;
    try {
        // A context initialised before (and not released) keeps its state, fresh.
        if (LinkState* old = stateOf(ctx)) {
            finishBulk(*old);
            delete old;
        }
        std::memset(ctx, 0, sizeof *ctx);
        attachState(ctx, new LinkState);
        return 1;
    } catch (...) {
        std::memset(ctx, 0, sizeof *ctx);
        return 0;
    }
}

int Tarvex_Done(TarvexContext* ctx) {
    if (!ctx) return 0;
    if (LinkState* state = stateOf(ctx)) {
        finishBulk(*state);
        state->session.disconnect();
        delete state;
    }
    std::memset(ctx, 0, sizeof *ctx);
    return 1;
}

int Tarvex_Connect(TarvexContext* ctx) {
    return setupCall(ctx, [](LinkState& s) -> int {
        finishBulk(s);
        if (s.session.isOpen()) s.session.disconnect();
        return s.session.connect() ? 1 : 0;
    });
}

int Tarvex_Disconnect(TarvexContext* ctx) {
    return setupCall(ctx, [](LinkState& s) -> int {
        finishBulk(s);
        s.session.disconnect();
        return 1;
    });
}

}  // extern "C"
