/*
 * Builds the parameter bytes and the clock text for a terminal from communication settings and a
 * time.
 */
#include "core/terminal_params.h"

#include <cstdio>

namespace core {

ParameterPacket MakeParameterPacket(const CommParams& c, char letter, bool longForm) {
    ParameterPacket p;
    const char* form;
    // The two forms differ in order, not just length: the long one moves terminal8 ahead of
    // terminal4 and adds a '0' after the letter.
    const char shortForm[kShortPacket] = {c.baud,      c.stopBits,  c.terminal2, c.parity,    c.terminal4,
                                          letter,      c.terminal6, c.terminal7, c.terminal8};
    const char longOne[kLongPacket] = {c.baud,      c.stopBits, c.terminal2, c.parity,    c.terminal8,
                                       c.terminal4, letter,     '0',         c.terminal6, c.terminal7};
    if (longForm) {
        form = longOne;
        p.length = kLongPacket;
    } else {
        form = shortForm;
        p.length = kShortPacket;
    }
    for (int i = 0; i < p.length; ++i) p.bytes[i] = static_cast<std::uint8_t>(form[i]);
    return p;
}

int BaudCodeValue(char code) {
    if (code >= '2' && code <= '9') return code - '0';
    // "A" continues the count after "9", so it is 10; 0 means no known code.
    if (code == 'A') return 10;
    return 0;
}

std::string ClockText(int year, int month, int day, int hour, int minute, int second) {
    char text[32];
    // Zero padding fixes each field's place: 5 March 2024, 07:08:09 gives "20240305070809".
    std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", year, month, day, hour, minute, second);
    return text;
}

}  // namespace core
