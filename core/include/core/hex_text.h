// Bytes as lower-case hexadecimal text, two digits a byte ("0aff").
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace core {

std::string HexText(const std::vector<std::uint8_t>& bytes);

}  // namespace core
