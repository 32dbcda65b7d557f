// Arbitrary bytes, fed in arbitrary pieces, through the frame decoder. Every frame it hands out
// must be one that encodes back to the very bytes it came from.
#include "codec.h"

#include <cstdlib>
#include <cstring>

using namespace tarvex::link;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The first byte chooses the piece size, so that frames split across reads are exercised.
    const size_t piece = size_t(data[0] % 37) + 1;
    ++data;
    --size;
    FrameDecoder d;
    Frame f;
    auto check = [](const Frame& fr) {
        if (!isAddress(fr.address) || !(isRequestCode(fr.code) || isAnswerCode(fr.code))) std::abort();
        uint8_t wire[kMaxFrame];
        const size_t n = encodeFrame(fr, wire);
        if (n != kFrameOverhead + fr.length) std::abort();
        FrameDecoder again;
        Frame back;
        again.feed(wire, n);
        if (!again.next(back) || back.length != fr.length || back.sequence != fr.sequence ||
            std::memcmp(back.payload.data(), fr.payload.data(), fr.length) != 0)
            std::abort();
        (void)describeFrame(fr);
    };
    size_t at = 0;
    while (at < size) {
        const size_t n = size - at < piece ? size - at : piece;
        size_t fed = 0;
        while (fed < n) {
            fed += d.feed(data + at + fed, n - fed);
            while (d.next(f)) check(f);
        }
        at += n;
        if (d.buffered() > 2 * kMaxFrame) std::abort();
    }
    while (d.drain(f)) check(f);
    if (d.buffered() != 0) std::abort();
    return 0;
}
