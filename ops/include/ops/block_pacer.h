// Pacing of block copies: a block may start only when the minimum gap has passed
// since the end of the previous one. The clock is a 32-bit millisecond counter that wraps, so a
// reading below the mark means the counter went round, and the mark follows it.
#pragma once

#include <cstdint>

namespace ops {

// Milliseconds from a steady clock, cut to 32 bits (wraps about every 49.7 days).
uint32_t TickCount();

class BlockPacer {
public:
    explicit BlockPacer(uint32_t gapMs = 50) : gap_(gapMs) {}

    // Notes now as the end of a block (or the opening of the window).
    void mark(uint32_t now) { mark_ = now; }
    // Whether a block may start at now; a wrapped reading first moves the mark to it.
    bool due(uint32_t now) {
        if (now < mark_) mark_ = now;
        return now - mark_ >= gap_;
    }
    uint32_t markTime() const { return mark_; }

private:
    uint32_t gap_;
    uint32_t mark_ = 0;
};

}  // namespace ops
