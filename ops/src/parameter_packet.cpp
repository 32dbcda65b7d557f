#include "ops/parameter_packet.h"

#include "core/list_lines.h"

#include <cctype>
#include <cstring>

namespace ops {

namespace {
bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) !=
            std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}
}  // namespace

bool TakesLongPacket(std::string_view version) {
    return EqualNoCase(core::ModelWord(version), "HN800");
}

int FormParameterPacket(const core::CommParams& c, char letter, bool longForm,
                        uint8_t (&p)[kLongPacket]) {
    auto b = [](char ch) { return static_cast<uint8_t>(ch); };
    p[0] = b(c.baud);
    p[1] = b(c.stopBits);
    p[2] = b(c.terminal2);
    p[3] = b(c.parity);
    if (!longForm) {
        p[4] = b(c.terminal4);
        p[5] = b(letter);
        p[6] = b(c.terminal6);
        p[7] = b(c.terminal7);
        p[8] = b(c.terminal8);
        p[9] = 0;
        return kShortPacket;
    }
    p[4] = b(c.terminal8);
    p[5] = b(c.terminal4);
    p[6] = b(letter);
    p[7] = '0';
    p[8] = b(c.terminal6);
    p[9] = b(c.terminal7);
    return kLongPacket;
}

int BuildParameterPacket(TarvexContext* ctx, char letter, const core::CommParams& comm,
                         uint8_t (&packet)[kLongPacket]) {
    char reply[TARVEX_TEXT_ROOM] = {};
    uint8_t length = TARVEX_TEXT_ROOM - 1;
    bool longForm = false;
    // A version longer than any model sends is no model word to trust.
    if (Tarvex_GetVersion(ctx, letter, reply, &length) == TARVEX_OK && length <= 128)
        longForm = TakesLongPacket(std::string_view(reply, strnlen(reply, length)));
    return FormParameterPacket(comm, letter, longForm, packet);
}

}  // namespace ops
