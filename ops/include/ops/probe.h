// Presence check of one terminal at the line's present settings.
#pragma once

#include "tarvex.h"

namespace ops {

// Rings the terminal, and failing that asks it to echo its own address back. Neither answer is
// followed by the acknowledge pause: this runs inside the rate search, where the time counts.
bool ProbeTerminal(TarvexContext* ctx, char letter);

}  // namespace ops
