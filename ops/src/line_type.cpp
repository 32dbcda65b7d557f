/*
 * Keeps what differs between direct, modem and TCP/IP lines in one table, kTypes. A row carries
 * the functions that set up the line, describe it and give its key, so callers work through the
 * row that LineTypeOf finds instead of testing the type themselves. LineTypes hands out the whole
 * table.
 */
#include "ops/line_type.h"

#include "ops/location_lock.h"

#include <string>

namespace ops {

namespace {

std::string Text(std::string_view s) { return std::string(s); }

// Serves the Direct and the Modem rows alike; the dialling is not part of it.
int ChooseSerial(TarvexContext& link, const core::LocationRecord& loc) {
    return Tarvex_SetupEx(&link, loc.comm.port, loc.comm.baud, loc.comm.stopBits, loc.comm.parity);
}

int ChooseTcpIp(TarvexContext& link, const core::LocationRecord& loc) {
    // Named strings keep the three c_str() pointers valid until the call returns.
    const std::string address = Text(core::FieldText(loc.ipAddress));
    const std::string port = Text(core::FieldText(loc.port));
    const std::string timeout = Text(core::FieldText(loc.timeout));
    return Tarvex_TcpIp(&link, address.c_str(), port.c_str(), timeout.c_str());
}

std::string SerialText(const core::LocationRecord& loc) { return "COM" + std::to_string(loc.comm.port); }

// Port 3 and the number 555 give "COM3 dial 555".
std::string ModemText(const core::LocationRecord& loc) {
    return SerialText(loc) + " dial " + Text(core::FieldText(loc.call));
}

std::string TcpIpText(const core::LocationRecord& loc) {
    return Text(core::FieldText(loc.ipAddress)) + ":" + Text(core::FieldText(loc.port));
}

// The key depends on the port alone, so a direct and a modem location on the same port share one
// key whatever their baud rates.
std::string SerialKey(const core::LocationRecord& loc) { return SerialLineKey(loc.comm.port); }

std::string TcpIpKey(const core::LocationRecord& loc) {
    return TcpLineKey(core::FieldText(loc.ipAddress), core::FieldText(loc.port));
}

// The modem row uses this set for both of its field masks, whereas the TCP/IP row leaves
// kFieldTimeout out of its second one.
constexpr unsigned kModemFields = kFieldCall | kFieldInit | kFieldDial | kFieldHangup;

// A modem line is polled on its own: the modems of one site usually share the telephone line.
const LineType kTypes[] = {
    {core::kTypeDirect, "Direct", "direct", 0, 0, true, true, false, true, &ChooseSerial, &SerialText, &SerialKey},
    {core::kTypeModem, "Modem", "modem", kModemFields, kModemFields, true, false, true, false, &ChooseSerial, &ModemText,
     &SerialKey},
    {core::kTypeTcpIp, "TCP/IP", "tcp", kFieldIpAddress | kFieldPort | kFieldTimeout, kFieldIpAddress | kFieldPort, false,
     false, false, true, &ChooseTcpIp, &TcpIpText, &TcpIpKey},
};

}  // namespace

// The span and the pointers from LineTypeOf refer to a static table, so nobody has to free them.
std::span<const LineType> LineTypes() { return kTypes; }

// Gives null for a type that no row has, so the result must be checked before use.
const LineType* LineTypeOf(std::uint8_t type) {
    for (const LineType& t : kTypes)
        if (t.type == type) return &t;
    return nullptr;
}

}  // namespace ops
