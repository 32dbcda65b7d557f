// The common entry of every C export: find the context's state, refuse what cannot run, keep
// exceptions from crossing the C boundary, and publish the line state afterwards.
#pragma once

#include "state.h"

#include <exception>

namespace tarvex::link {

// Set-up calls: 0 for failure.
template <class F>
int setupCall(TarvexContext* ctx, F&& body) noexcept {
    try {
        LinkState* state = stateOf(ctx);
        if (!state) return 0;
        const int r = body(*state);
        if (r != 0) {
            state->reason.clear();
            state->reasonKind = 0;
        }
        // While the worker owns the line the caller's fields stay as they are.
        if (!state->bulk.running.load()) publishLine(ctx, *state);
        return r;
    } catch (...) {
        return 0;
    }
}

// Terminal calls: a status. A call on a context that was never initialised, or made while the
// background transfer owns the line, is refused with TARVEX_ERROR; on a closed line it times out.
template <class F>
int terminalCall(TarvexContext* ctx, char letter, F&& body) noexcept {
    try {
        LinkState* state = stateOf(ctx);
        if (!state || state->bulk.running.load()) return TARVEX_ERROR;
        const int index = addressIndex(uint8_t(letter));
        if (index < 0) return TARVEX_ERROR;
        if (!state->session.isOpen()) {
            publishLine(ctx, *state);
            return TARVEX_TIMEOUT;
        }
        const int r = body(state->session, state->session.terminal(index));
        publishLine(ctx, *state);
        return r;
    } catch (...) {
        return TARVEX_ERROR;
    }
}

}  // namespace tarvex::link
