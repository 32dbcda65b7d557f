// The terminal parameter packet: how a terminal is told the line settings of its location.
#pragma once

#include "core/config_block.h"
#include "core/terminal_params.h"
#include "tarvex.h"

#include <cstdint>

namespace ops {

using core::kLongPacket;
using core::kShortPacket;

// Asks the terminal's version to choose the form its model takes (core/terminal_model.h), then
// lays the packet out (core::MakeParameterPacket). A terminal that does not answer, or whose
// model is unknown, gets the short form. Returns the length.
int BuildParameterPacket(TarvexContext* ctx, char letter, const core::CommParams& comm,
                         uint8_t (&packet)[kLongPacket]);

}  // namespace ops
