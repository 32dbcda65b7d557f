// Everything the library keeps for one link context. The context itself (caller's storage)
// holds a pointer to it; the library has no globals, so contexts on different threads never
// meet.
#pragma once

#include "session.h"
#include "tarvex.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

namespace tarvex::link {

// The background transfer of Tarvex_UpLoadEx / Tarvex_DnLoadEx.
struct BulkJob {
    std::thread worker;
    std::atomic<bool> running{false};
    std::atomic<int> result{0};   // 0 while running; then a status (2 done)
    std::atomic<int32_t> sent{0};
    std::atomic<int32_t> received{0};
    bool started = false;
};

struct LinkState {
    static constexpr uint32_t kMagic = 0x54565831;  // "TVX1"
    uint32_t magic = kMagic;
    Session session;
    BulkJob bulk;
    // What the caller is told by Tarvex_LastError when a set-up call failed: kept until the next
    // set-up call succeeds. The line's own name ("host:port") prefixes a transport's reason.
    std::string reason;
    int reasonKind = 0;  // TarvexReason
    std::string lineName;
    bool opened = false;  // Tarvex_Connect opened the line and no Tarvex_Disconnect closed it
    // The thread inside a call on this context (none between calls), and how deep (a display
    // callback of a modem call may call again): a call from any other thread meanwhile is
    // refused at once instead of meeting the first on the session.
    std::atomic<std::thread::id> caller{};
    int callDepth = 0;  // the caller's own
};

// Notes why a set-up call failed; 0, so that `return refuse(...)` reads as the failure it is.
int refuse(LinkState& state, std::string why, int kind = TARVEX_REASON_LINE);

// Where the pointer and its check word sit in the library's part of the context.
constexpr size_t kStatePointerAt = 4;
constexpr size_t kStateMagicAt = 12;

LinkState* stateOf(TarvexContext* ctx);
void attachState(TarvexContext* ctx, LinkState* state);

// Keeps the caller-visible fields in step with the session.
void publishLine(TarvexContext* ctx, LinkState& state);

}  // namespace tarvex::link
