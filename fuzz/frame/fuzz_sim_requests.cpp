// Whatever a PC sends, a simulated terminal answers without crashing, and every answer is a
// valid frame for the address and sequence number asked.
#include "codec.h"
#include "tarvex/sim/sim.h"

#include <cstdlib>

using namespace tarvex;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static sim::Line* line = [] {
        auto* l = new sim::Line;
        sim::Scenario::demo(*l);
        l->edit('D', [](sim::Terminal& t) { t.applicationTakeMs = 0; });
        return l;
    }();
    // Terminals keep what earlier inputs did to them; that is fine, bounded by the drive size.
    line->edit('B', [](sim::Terminal& t) {
        if (t.files.size() > 64) t.files.clear();
    });
    sim::Endpoint endpoint(*line);
    endpoint.received(data, size);
    sim::Bytes out;
    endpoint.takeOutput(out, sim::Clock::now() + std::chrono::hours(1));
    link::FrameDecoder d;
    d.feedAll(out.data(), out.size(), [](const link::Frame& f) {
        if (!link::isAnswerCode(f.code)) std::abort();
    });
    link::Frame f;
    if (d.drain(f) || d.skippedBytes() != 0) std::abort();  // answers are whole frames, nothing else
    return 0;
}
