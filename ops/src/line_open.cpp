/*
 * Selects the line for a location, dials and hangs up its modem, and puts failures into words.
 * DamagedTypeText and ChooseLine both rely on LineTypeOf to recognise the type. DialModem hands
 * back the modem's raw reply, which ModemAnswerText can turn into a sentence, while ReadLineReason
 * fetches the library's own last error.
 */
#include "ops/line_open.h"

#include "ops/line_type.h"

#include <string>

namespace ops {

namespace {

// A string_view need not end in a NUL, which the c_str() calls below require, so each field is
// copied into a string that outlives the call.
std::string Text(std::string_view s) { return std::string(s); }

}  // namespace

std::string DamagedTypeText(const core::LocationRecord& loc) {
    // Taken for a serial line, it would open whatever COM1 maps to and wait out every address.
    if (LineTypeOf(loc)) return {};
    return "damaged location: its type is " + std::to_string(loc.type) +
           ", none of Direct (1), Modem (2) or TCP/IP (3) that the Location dialog writes; choose one there "
           "or with tarvex location edit";
}

// An unknown type returns 0 and leaves the link untouched; otherwise the result is that of the
// type's own choose function.
int ChooseLine(TarvexContext& link, const core::LocationRecord& loc) {
    const LineType* type = LineTypeOf(loc);
    return type ? type->choose(link, loc) : 0;
}

int DialModem(TarvexContext& link, const core::LocationRecord& loc, TarvexDisplay* display, std::string* answer) {
    char reply[512] = {};
    // Both exits go through here, so the caller gets the modem's reply on failure as well; answer
    // may be null.
    const auto ended = [&](int result) {
        if (answer) answer->assign(reply);
        return result;
    };
    const std::string init = Text(core::FieldText(loc.init));
    if (Tarvex_ModemInitDisplay(&link, kModemInitTimeoutMs, display, reply, sizeof reply, init.c_str()) == 0)
        return ended(0);
    // Emptied so that the reply to the init command cannot be taken for the answer to the call.
    reply[0] = '\0';
    const std::string dial = Text(core::FieldText(loc.dial));
    const std::string call = Text(core::FieldText(loc.call));
    return ended(Tarvex_ModemDialDisplay(&link, kModemDialTimeoutMs, display, reply, sizeof reply, dial.c_str(),
                                  call.c_str()));
}

const char* const kPermissionRemedy =
    "This user may not open the serial device. Add the user to the group that owns it "
    "(usually \"dialout\"): sudo adduser $USER dialout, then log out and in again.";

LineReason ReadLineReason(TarvexContext& link) {
    char text[512] = {};
    const int kind = Tarvex_LastError(&link, text, sizeof text);
    LineReason r;
    // The buffer is ignored when the library reports no reason.
    if (kind != TARVEX_REASON_NONE) r.text = text;
    r.permission = kind == TARVEX_REASON_PERMISSION;
    return r;
}

std::string ModemAnswerText(std::string_view reply) {
    std::string word(reply);
    while (!word.empty() && (word.back() == '\r' || word.back() == '\n' || word.back() == ' ')) word.pop_back();
    while (!word.empty() && (word.front() == '\r' || word.front() == '\n' || word.front() == ' ')) word.erase(0, 1);
    // The words are looked for anywhere in the reply, so an echoed command or extra lines do not
    // hide them. Case matters, and the first match in the order below wins: a reply with both BUSY
    // and ERROR reads as busy.
    const auto has = [&](std::string_view w) { return word.find(w) != std::string::npos; };
    if (word.empty()) return "no answer from the modem";
    if (has("BUSY")) return "the number was busy (BUSY)";
    if (has("NO CARRIER")) return "no carrier: the call was not answered or the far modem did not connect (NO CARRIER)";
    if (has("NO DIALTONE")) return "no dial tone: the modem's telephone line is dead or unplugged (NO DIALTONE)";
    if (has("NO ANSWER")) return "nobody answered (NO ANSWER)";
    if (has("ERROR")) return "the modem refused its command (ERROR)";
    // A reply with none of these words is quoted as it stands after trimming, "CONNECT 9600" for
    // instance.
    return "the modem answered " + word;
}

int HangUpModem(TarvexContext& link, const core::LocationRecord& loc, TarvexDisplay* display) {
    // The library needs room for the reply, but only its result goes back to the caller.
    char reply[512] = {};
    const std::string hangup = Text(core::FieldText(loc.hangup));
    return Tarvex_ModemHangUpDisplay(&link, kModemHangUpTimeoutMs, display, reply, sizeof reply, hangup.c_str());
}

}  // namespace ops
