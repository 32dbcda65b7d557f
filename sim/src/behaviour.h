// How a simulated terminal answers one request.
#pragma once

#include "codec.h"
#include "tarvex/sim/sim.h"

namespace tarvex::sim {

// Fills answer (code and payload) and returns true, or returns false for a request that is
// not answered (ACK, NAK).
bool answerRequest(Terminal& t, const link::Frame& request, link::Frame& answer, Clock::time_point now);

}  // namespace tarvex::sim
