/*
 * Looks up each byte's high four bits, then its low four, as digits: 175 gives "af".
 */
#include "core/hex_text.h"

namespace core {

std::string HexText(const std::vector<std::uint8_t>& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string s;
    s.reserve(2 * bytes.size());
    for (std::uint8_t b : bytes) {
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

}  // namespace core
