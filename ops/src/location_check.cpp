/*
 * Decides whether a location's settings suit its line type, giving back the first refusal it
 * meets. The type is looked up first, since its needs mask tells which texts must be filled and
 * whether the port is tested. The general record rules run last.
 */
#include "ops/location_check.h"

#include "ops/line_type.h"

#include <string>

namespace {

// The port a TCP/IP line is opened on: what the link library takes (a number of 1 to 65535).
bool PortNumber(std::string_view text) {
    // Five digits at most keep std::stol far from overflow, and digits alone rule out signs and
    // spaces. "65536" passes here and is refused by the range below; "00080" passes both as 80.
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string_view::npos) return false;
    const long v = std::stol(std::string(text));
    return v >= 1 && v <= 65535;
}

}  // namespace

namespace ops {

std::optional<core::LocationRefusal> CheckLocation(const core::LocationRecord& r) {
    const LineType* kind = LineTypeOf(r);
    if (!kind) return core::LocationRefusal{"Type", "a location is Direct, Modem or TCP/IP"};
    const struct {
        LineField field;
        const char* label;
        std::string_view text;
    } fields[] = {
        {kFieldCall, "Call", core::FieldText(r.call)},         {kFieldInit, "Init", core::FieldText(r.init)},
        {kFieldDial, "Dial", core::FieldText(r.dial)},         {kFieldHangup, "Hangup", core::FieldText(r.hangup)},
        {kFieldIpAddress, "IP Addr", core::FieldText(r.ipAddress)}, {kFieldPort, "Port", core::FieldText(r.port)},
    };
    for (const auto& f : fields)
        if ((kind->needs & f.field) != 0 && f.text.empty())
            return core::LocationRefusal{f.label, std::string(f.label) + " is empty: a " + kind->name +
                                                      " location needs it"};
    // Comes after the empty-field loop, so a missing port is reported as empty and not as a bad
    // number.
    if ((kind->needs & kFieldPort) != 0 && !PortNumber(core::FieldText(r.port)))
        return core::LocationRefusal{"Port", "Port is a number from 1 to 65535 (\"" +
                                                 std::string(core::FieldText(r.port)) + "\" given)"};
    return core::CheckLocationRecord(r);
}

}  // namespace ops
