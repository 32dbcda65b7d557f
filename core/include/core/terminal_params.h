// What the host sends a terminal about the line and its clock.
#pragma once

#include "core/config_block.h"

#include <cstdint>
#include <string>

namespace core {

// The terminal parameter packet for one address, made from a location's communication
// parameters with the address place replaced by the letter; the serial port number is never
// sent. The 10-byte form is for terminals whose model word is "HN800".
struct ParameterPacket {
    std::uint8_t bytes[10] = {};
    std::uint8_t length = 0;  // 9 or 10
};
ParameterPacket MakeParameterPacket(const CommParams& comm, char letter, bool tenByteForm);

// The value 2..10 of a baud code "2".."9", "A"; 0 for any other character.
int BaudCodeValue(char code);

// The 14 digits of a terminal clock: year (4), month, day, hour, minute, second (2 each).
std::string ClockText(int year, int month, int day, int hour, int minute, int second);

}  // namespace core
