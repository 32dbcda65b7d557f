/*
 * Reads a leading decimal number and clamps it to the signed 32-bit range; text after the digits
 * is ignored, and no digits at all gives nullopt.
 */
#include "ops/decimal.h"

#include <limits>

namespace ops {

std::optional<int64_t> ReadDecimal(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // One more than the largest int32_t, because the negative side reaches 2147483648.
    constexpr int64_t limit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    int64_t value = 0;
    bool any = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        any = true;
        // Once the limit is reached further digits are skipped, so a long run of them cannot
        // overflow int64_t.
        if (value < limit) value = value * 10 + (text[i] - '0');
    }
    if (!any) return std::nullopt;
    if (value > limit) value = limit;
    if (negative) return -value;
    // "2147483648" becomes 2147483647, while "-2147483648" has already been returned unchanged.
    return value == limit ? limit - 1 : value;
}

}  // namespace ops
