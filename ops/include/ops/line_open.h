// Opening and closing the line of a location: the link calls the window's "Connect..." and
// "Disconnect" make, and the modem's dial and hang-up, so that every program reaches a line the
// same way.
#pragma once

#include <string>

#include "core/config_block.h"

#include "tarvex.h"

namespace ops {

// Answer waits of the modem calls.
inline constexpr int kModemInitTimeoutMs = 5000;
inline constexpr int kModemDialTimeoutMs = 60000;
inline constexpr int kModemHangUpTimeoutMs = 60000;

// Empty for a location whose type is one the dialogs write; else the reason it is refused.
std::string DamagedTypeText(const core::LocationRecord& location);

// Chooses the line as the location's kind of line does it (ops/line_type.h). 0 when the link
// library refused, or the record names no kind of line.
int ChooseLine(TarvexContext& link, const core::LocationRecord& location);

// The modem's initialisation with the location's init text, then the dial with its dial and call
// texts. Each line of the modem dialogue goes to display (may be null). 0 when either failed.
int DialModem(TarvexContext& link, const core::LocationRecord& location, TarvexDisplay* display);

// The modem's hang-up with the location's hang-up text. 0 when it failed.
int HangUpModem(TarvexContext& link, const core::LocationRecord& location, TarvexDisplay* display);

}  // namespace ops
