// Numbers in terminal answers: decimal digits, possibly padded with blanks.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace ops {

// Reads a decimal number the way the terminal writes it: leading blanks skipped, an optional
// sign, then digits up to the first other character. No digit: no number. Values beyond the
// 32-bit range are held at its ends, so that a hostile answer cannot overflow the arithmetic.
std::optional<int64_t> ReadDecimal(std::string_view text);

}  // namespace ops
