/*
 * Lays out the communication parameter packet for one address in a short or a long form.
 * BuildParameterPacket asks the terminal for its version, the first word of that text chooses the
 * form, and FormParameterPacket fills the bytes and returns how many count. Without a usable
 * version answer the short form is built.
 */
#include "ops/parameter_packet.h"

#include <cctype>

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

// "HN800 2.1" gives "HN800"; a text without a blank is returned whole, and one that starts with a
// blank gives an empty word.
std::string_view ModelWord(std::string_view version) {
    const size_t blank = version.find(' ');
    return blank == std::string_view::npos ? version : version.substr(0, blank);
}

bool TakesLongPacket(std::string_view version) { return EqualNoCase(ModelWord(version), "HN800"); }

// The array has the long size in both forms, so the caller must go by the returned length. c[5] is
// used in neither form, since the address letter is written in its own place.
int FormParameterPacket(const CommParameters& c, char letter, bool longForm,
                        uint8_t (&p)[kLongPacket]) {
    const auto l = static_cast<uint8_t>(letter);
    p[0] = c[0];
    p[1] = c[1];
    p[2] = c[2];
    p[3] = c[3];
    if (!longForm) {
        p[4] = c[4];
        p[5] = l;
        p[6] = c[6];
        p[7] = c[7];
        p[8] = c[8];
        p[9] = 0;
        return kShortPacket;
    }
    // From here on the order differs from the short form: c[8] moves ahead of c[4] and the letter.
    p[4] = c[8];
    p[5] = c[4];
    p[6] = l;
    p[7] = '0';
    p[8] = c[6];
    p[9] = c[7];
    return kLongPacket;
}

int BuildParameterPacket(TarvexContext* ctx, char letter, const CommParameters& comm,
                         uint8_t (&packet)[kLongPacket]) {
    char reply[TARVEX_TEXT_ROOM] = {};
    uint8_t length = TARVEX_TEXT_ROOM - 1;
    bool longForm = false;
    // The reply is cut at its first NUL, so padding counted in the length cannot become part of
    // the model word and spoil the comparison.
    if (Tarvex_GetVersion(ctx, letter, reply, &length) == TARVEX_OK && length <= 128)
        longForm = TakesLongPacket(std::string_view(reply, length).substr(
            0, std::string_view(reply, length).find('\0')));
    return FormParameterPacket(comm, letter, longForm, packet);
}

}  // namespace ops
