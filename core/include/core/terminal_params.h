// What the host sends a terminal about the line and its clock.
#pragma once

#include "core/config_block.h"

#include <cstdint>
#include <string>

namespace core {

// The terminal parameter packet for one address, made from a location's communication
// parameters with the address place replaced by the letter; the serial port number is never
// sent. The long form is for the models that take it (ModelTraits::longPacket).
inline constexpr int kShortPacket = 9;
inline constexpr int kLongPacket = 10;
// Where the address letter sits in a packet of either form.
inline constexpr int PacketLetterAt(bool longForm) { return longForm ? 6 : 5; }

struct ParameterPacket {
    std::uint8_t bytes[kLongPacket] = {};
    std::uint8_t length = 0;  // kShortPacket or kLongPacket
};
ParameterPacket MakeParameterPacket(const CommParams& comm, char letter, bool longForm);

// The value 2..10 of a baud code "2".."9", "A"; 0 for any other character.
int BaudCodeValue(char code);

// The 14 digits of a terminal clock: year (4), month, day, hour, minute, second (2 each).
std::string ClockText(int year, int month, int day, int hour, int minute, int second);

}  // namespace core
