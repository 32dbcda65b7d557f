// Acknowledging a terminal's answer, with the pause a slow line needs after it.
#pragma once

#include "tarvex.h"

namespace ops {

// Waits 75 ms when the context asks for the acknowledge pause (serial and modem lines).
void AcknowledgePause(const TarvexContext* ctx);

// Tarvex_ACK followed by the acknowledge pause; the answer of Tarvex_ACK.
int AcknowledgeAnswer(TarvexContext* ctx, char letter);

// Tarvex_NAK followed by the acknowledge pause; the answer of Tarvex_NAK.
int RejectAnswer(TarvexContext* ctx, char letter);

}  // namespace ops
