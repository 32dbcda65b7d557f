/*
 * Links a caller's context to the library's LinkState through a pointer and a check word kept in
 * the context's own bytes. attachState writes both, and stateOf gives null until they are there.
 * publishLine copies what the session knows into fields the caller can read.
 */
#include "state.h"

#include <cstring>

#include "call_guard.h"

namespace tarvex::link {

std::atomic<TarvexCallCheck> g_callCheck{nullptr};

// With 8-byte pointers 4 + 8 = 12, so the pointer ends exactly where the check word begins.
static_assert(kStatePointerAt + sizeof(void*) <= kStateMagicAt, "state pointer fits before its check word");
static_assert(kStateMagicAt + 4 <= TARVEX_ACK_PAUSE_OFFSET, "state words stay clear of the acknowledge pause");

LinkState* stateOf(TarvexContext* ctx) {
    if (!ctx) return nullptr;
    const auto* bytes = reinterpret_cast<const uint8_t*>(ctx);
    uint32_t magic = 0;
    std::memcpy(&magic, bytes + kStateMagicAt, sizeof magic);
    if (magic != LinkState::kMagic) return nullptr;
    LinkState* state = nullptr;
    // Offset 4 may be misaligned for a pointer, hence the byte copy instead of a cast.
    std::memcpy(&state, bytes + kStatePointerAt, sizeof state);
    // The state carries the same word itself, a second test after the context's own.
    if (!state || state->magic != LinkState::kMagic) return nullptr;
    return state;
}

void attachState(TarvexContext* ctx, LinkState* state) {
    auto* bytes = reinterpret_cast<uint8_t*>(ctx);
    std::memcpy(bytes + kStatePointerAt, &state, sizeof state);
    const uint32_t magic = LinkState::kMagic;
    std::memcpy(bytes + kStateMagicAt, &magic, sizeof magic);
}

int refuse(LinkState& state, std::string why, int kind) {
    state.reason = std::move(why);
    state.reasonKind = kind;
    return 0;
}

void publishLine(TarvexContext* ctx, LinkState& state) {
    Session& s = state.session;
    ctx->lineOpen = s.isOpen() ? 1 : 0;
    ctx->ackPause = (s.transport() && s.transport()->wantsAckPause()) ? 1 : 0;
}

}  // namespace tarvex::link

extern "C" void TARVEX_CALL Tarvex_SetCallCheck(TarvexCallCheck check) { tarvex::link::g_callCheck.store(check); }
