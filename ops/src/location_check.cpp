#include "ops/location_check.h"

#include "ops/line_type.h"

#include <string>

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
    return core::CheckLocationRecord(r);
}

}  // namespace ops
