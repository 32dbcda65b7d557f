#include "ops/line_open.h"

#include <string>

namespace ops {

namespace {

std::string Text(std::string_view s) { return std::string(s); }

}  // namespace

int ChooseLine(TarvexContext& link, const core::LocationRecord& loc) {
    if (loc.type == core::kTypeTcpIp) {
        const std::string address = Text(core::FieldText(loc.ipAddress));
        const std::string port = Text(core::FieldText(loc.port));
        const std::string timeout = Text(core::FieldText(loc.timeout));
        return Tarvex_TcpIp(&link, address.c_str(), port.c_str(), timeout.c_str());
    }
    return Tarvex_SetupEx(&link, loc.comm.port, loc.comm.baud, loc.comm.stopBits, loc.comm.parity);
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
