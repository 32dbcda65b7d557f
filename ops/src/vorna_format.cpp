#include "ops/vorna_format.h"

#include "ops/portable_transfer.h"

#include <chrono>
#include <string>
#include <thread>

namespace ops {

namespace {

// The background transfer's fixed arguments: its per-call answer time, its mode and the kind
// of file it moves.
constexpr int kBulkTimeoutMs = 8000;
constexpr int kBulkMode = 1;
constexpr int kBulkKind = 2;

// Ends the background transfer and gives the line its normal timing back.
void Finish(TarvexContext* ctx, int32_t* sent, int32_t* received) {
    Tarvex_StLoad(ctx, 1, sent, received);
    Tarvex_Delay(ctx, 0);
}

// Asks for the count until the transfer ends, a whole format block has moved or the limit
// runs out; then finishes it. The bytes moved.
int32_t WaitForBlock(TarvexContext* ctx, bool reading, const BulkWait& wait) {
    using Clock = std::chrono::steady_clock;
    int32_t count = 0;
    int32_t* sent = reading ? nullptr : &count;
    int32_t* received = reading ? &count : nullptr;
    const auto since = Clock::now();
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(wait.pollMs));
        const int r = Tarvex_StLoad(ctx, 0, sent, received) & 0xFFFF;
        if (r >= 2 || count >= kVornaFormatBytes) break;
        if (Clock::now() - since >= std::chrono::milliseconds(wait.limitMs)) break;
    }
    Finish(ctx, sent, received);
    return count;
}

}  // namespace

int KeepVornaFormat(TarvexContext* ctx, char letter, uint8_t* buffer,
                    const std::function<bool(uint8_t*)>& valid, const BulkWait& wait) {
    TarvexBulk bulk{buffer, kVornaFormatRoom, 0};
    const std::string name(kVornaFile);
    if ((Tarvex_UpLoadEx(ctx, letter, kBulkTimeoutMs, kBulkMode, name.c_str(), kBulkKind, &bulk) & 0xFFFF) != 1) {
        int32_t count = 0;
        Finish(ctx, nullptr, &count);
        return kFormatNotRead;
    }
    if (WaitForBlock(ctx, true, wait) < kVornaFormatBytes) return kFormatNotRead;
    return valid(buffer) ? kFormatKept : kFormatNotValid;
}

bool RestoreVornaFormat(TarvexContext* ctx, char letter, uint8_t* buffer, const BulkWait& wait) {
    TarvexBulk bulk{buffer, kVornaFormatBytes, 0};
    const std::string name(kVornaFile);
    if ((Tarvex_DnLoadEx(ctx, letter, kBulkTimeoutMs, kBulkMode, name.c_str(), kBulkKind, &bulk) & 0xFFFF) != 1) {
        int32_t count = 0;
        Finish(ctx, &count, nullptr);
        return false;
    }
    return WaitForBlock(ctx, false, wait) >= kVornaFormatBytes;
}

}  // namespace ops
