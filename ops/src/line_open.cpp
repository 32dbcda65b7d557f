#include "ops/line_open.h"

#include "ops/line_type.h"

#include <string>

namespace ops {

namespace {

std::string Text(std::string_view s) { return std::string(s); }

}  // namespace

std::string DamagedTypeText(const core::LocationRecord& loc) {
    // Taken for a serial line, it would open whatever COM1 maps to and wait out every address.
    if (LineTypeOf(loc)) return {};
    return "damaged location: its type is " + std::to_string(loc.type) +
           ", none of Direct (1), Modem (2) or TCP/IP (3) that the Location dialog writes; choose one there "
           "or with tarvex location edit";
}

int ChooseLine(TarvexContext& link, const core::LocationRecord& loc) {
    const LineType* type = LineTypeOf(loc);
    return type ? type->choose(link, loc) : 0;
}

int DialModem(TarvexContext& link, const core::LocationRecord& loc, TarvexDisplay* display) {
    char reply[512] = {};
    const std::string init = Text(core::FieldText(loc.init));
    if (Tarvex_ModemInit(&link, kModemInitTimeoutMs, display, reply, sizeof reply, init.c_str()) == 0)
        return 0;
    const std::string dial = Text(core::FieldText(loc.dial));
    const std::string call = Text(core::FieldText(loc.call));
    return Tarvex_ModemDial(&link, kModemDialTimeoutMs, display, reply, sizeof reply, dial.c_str(),
                            call.c_str());
}

int HangUpModem(TarvexContext& link, const core::LocationRecord& loc, TarvexDisplay* display) {
    char reply[512] = {};
    const std::string hangup = Text(core::FieldText(loc.hangup));
    return Tarvex_ModemHangUp(&link, kModemHangUpTimeoutMs, display, reply, sizeof reply, hangup.c_str());
}

}  // namespace ops
