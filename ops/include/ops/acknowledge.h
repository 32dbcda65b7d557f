// Acknowledging a terminal's answer, with the pause a slow line needs after it.
#pragma once

#include "tarvex.h"

namespace ops {

// The host waits after each acknowledgement when the line asks for it; the plug-ins never do.
enum class Pause { AsLineAsks, Never };

// Waits 75 ms when the context asks for the acknowledge pause (serial and modem lines).
void AcknowledgePause(const TarvexContext* ctx, Pause pause = Pause::AsLineAsks);

// Tarvex_ACK followed by the acknowledge pause; the answer of Tarvex_ACK.
int AcknowledgeAnswer(TarvexContext* ctx, char letter, Pause pause = Pause::AsLineAsks);

// Tarvex_NAK followed by the acknowledge pause; the answer of Tarvex_NAK.
int RejectAnswer(TarvexContext* ctx, char letter, Pause pause = Pause::AsLineAsks);

}  // namespace ops
