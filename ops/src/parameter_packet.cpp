/*
 * Builds the parameter packet for one address, asking the terminal for its version first to choose
 * between the long and the short form; a failed query or an unknown model means the short one.
 */
#include "ops/parameter_packet.h"

#include "core/terminal_model.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace ops {

int BuildParameterPacket(TarvexContext* ctx, char letter, const core::CommParams& comm,
                         uint8_t (&packet)[kLongPacket]) {
    char reply[TARVEX_TEXT_ROOM] = {};
    uint8_t length = TARVEX_TEXT_ROOM - 1;
    bool longForm = false;
    // A version longer than any model sends is no model word to trust.
    if (Tarvex_GetVersion(ctx, letter, reply, &length) == TARVEX_OK && length <= 128) {
        const core::ModelTraits* model = core::ModelOfVersion(std::string_view(reply, strnlen(reply, length)));
        longForm = model && model->longPacket;
    }
    const core::ParameterPacket p = core::MakeParameterPacket(comm, letter, longForm);
    // Cleared first, so that bytes past the returned length are zero and not left from an earlier
    // packet.
    std::fill(std::begin(packet), std::end(packet), uint8_t{0});
    std::copy(p.bytes, p.bytes + p.length, packet);
    return p.length;
}

}  // namespace ops
