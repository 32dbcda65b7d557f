// The common entry of every C export: find the context's state, refuse what cannot run, keep
// exceptions from crossing the C boundary, and publish the line state afterwards.
#pragma once

#include "state.h"

#include <atomic>
#include <exception>
#include <thread>

namespace tarvex::link {

// The caller's check (Tarvex_SetCallCheck), asked first by every call that can use the line.
extern std::atomic<TarvexCallCheck> g_callCheck;

// Claims the context for the calling thread for one call; false when another thread is inside a
// call on it. The claim ends with the object.
class CallClaim {
public:
    explicit CallClaim(LinkState& s) : s_(s) {
        const std::thread::id self = std::this_thread::get_id();
        std::thread::id none{};
        if (s_.caller.compare_exchange_strong(none, self) || none == self) {
            ++s_.callDepth;
            held_ = true;
        }
    }
    ~CallClaim() {
        if (held_ && --s_.callDepth == 0) s_.caller.store(std::thread::id{});
    }
    CallClaim(const CallClaim&) = delete;
    CallClaim& operator=(const CallClaim&) = delete;
    bool held() const { return held_; }

private:
    LinkState& s_;
    bool held_ = false;
};

// False when the caller's check refuses the call here.
inline bool callAllowed(const char* call) {
    const TarvexCallCheck check = g_callCheck.load();
    return !check || check(call) == 0;
}

// Set-up calls: 0 for failure. A call refused because another thread is inside a call on the
// context, or by the caller's check, changes nothing (the reason Tarvex_LastError gives stays).
template <class F>
int setupCall(TarvexContext* ctx, F&& body, const char* call = __builtin_FUNCTION()) noexcept {
    try {
        LinkState* state = stateOf(ctx);
        if (!state || !callAllowed(call)) return 0;
        CallClaim claim(*state);
        if (!claim.held()) return 0;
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

// Terminal calls: a status. A call on a context that was never initialised, made while the
// background transfer owns the line or while another thread is inside a call on the context, or
// refused by the caller's check, answers TARVEX_ERROR and sends nothing; on a closed line it
// times out.
template <class F>
int terminalCall(TarvexContext* ctx, char letter, F&& body, const char* call = __builtin_FUNCTION()) noexcept {
    try {
        LinkState* state = stateOf(ctx);
        if (!state || state->bulk.running.load() || !callAllowed(call)) return TARVEX_ERROR;
        CallClaim claim(*state);
        if (!claim.held()) return TARVEX_ERROR;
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
