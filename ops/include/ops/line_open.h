// Opening and closing the line of a location: the link calls the window's "Connect..." and
// "Disconnect" make, and the modem's dial and hang-up, so that every program reaches a line the
// same way.
#pragma once

#include <string>

#include "core/config_block.h"

#include "tarvex.h"

#include <string>
#include <string_view>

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
// texts. Each line of the modem dialogue goes to display (may be null). 0 when either failed;
// then *reply (when given) holds the modem's last answer ("BUSY", "NO CARRIER", ...).
int DialModem(TarvexContext& link, const core::LocationRecord& location, TarvexDisplay* display,
              std::string* reply = nullptr);

// Why a line could not be opened or went away, as the link library tells it (Tarvex_LastError).
// Read it before Tarvex_Disconnect or another set-up call, which make the library forget it.
struct LineReason {
    std::string text;         // empty when the library had nothing to tell
    bool permission = false;  // this user may not open the serial device
};
LineReason ReadLineReason(TarvexContext& link);

// What to do about a serial device this user may not open.
extern const char* const kPermissionRemedy;

// What a modem's last answer to a dial says, for a message: "the line was busy (BUSY)", "no
// carrier: nobody answered, or the far modem could not agree (NO CARRIER)", ...; the answer
// itself when it is none of these, "no answer" when it is empty.
std::string ModemAnswerText(std::string_view reply);

// The modem's hang-up with the location's hang-up text. 0 when it failed.
int HangUpModem(TarvexContext& link, const core::LocationRecord& location, TarvexDisplay* display);

}  // namespace ops
