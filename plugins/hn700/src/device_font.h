// The HN700 display's own 5 by 8 font: 256 glyphs of 5 bytes, one byte per pixel column from
// left to right, bit k the pixel in row k (row 0 at the top). The glyph of code x starts at
// byte 5x.
#pragma once

#include <array>
#include <cstdint>

namespace hn700 {

using DeviceFont = std::array<std::uint8_t, 256 * 5>;

const DeviceFont& TerminalFont();

}  // namespace hn700
