// The terminal parameter packet: how a terminal is told the line settings of its location.
#pragma once

#include "core/config_block.h"
#include "tarvex.h"

#include <cstdint>
#include <string_view>

namespace ops {

constexpr int kShortPacket = 9;
constexpr int kLongPacket = 10;

// True when the terminal behind this version text takes the long packet.
bool TakesLongPacket(std::string_view version);

// Lays the packet out for address letter; the serial port byte is never sent and the address
// place is filled with the letter. Returns the length, 9 or 10.
int FormParameterPacket(const core::CommParams& comm, char letter, bool longForm,
                        uint8_t (&packet)[kLongPacket]);

// Asks the terminal's version to choose the form, then lays the packet out. A terminal that does
// not answer gets the short form.
int BuildParameterPacket(TarvexContext* ctx, char letter, const core::CommParams& comm,
                         uint8_t (&packet)[kLongPacket]);

}  // namespace ops
