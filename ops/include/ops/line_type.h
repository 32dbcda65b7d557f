// One description per kind of line a location can name (direct serial, modem, TCP/IP): its
// name, how its line is chosen, named, locked and shown, which location fields it uses, and
// what it allows. Everything that differs between the kinds is decided here, so a window, the
// command line and the operations ask the description instead of testing the type.
#pragma once

#include "core/config_block.h"

#include "tarvex.h"

#include <cstdint>
#include <span>
#include <string>

namespace ops {

// The location fields a kind of line uses (the location dialog shows them, OK wants the needed
// ones filled in).
enum LineField : unsigned {
    kFieldCall = 1u << 0,
    kFieldInit = 1u << 1,
    kFieldDial = 1u << 2,
    kFieldHangup = 1u << 3,
    kFieldIpAddress = 1u << 4,
    kFieldPort = 1u << 5,
    kFieldTimeout = 1u << 6,
};

struct LineType {
    std::uint8_t type;      // the location record's value
    const char* name;       // "Direct", "Modem", "TCP/IP": the dialog's choice and tarvex's word
    const char* word;       // "direct", "modem", "tcp": the location's type in JSON
    unsigned shows;         // LineField bits
    unsigned needs;         // LineField bits that must not be empty
    bool serialSettings;    // reached through a COM port: the Comm... settings apply
    bool autoRate;          // the rate search may run on it
    bool hasModem;          // a modem is dialled once the port is open, and hung up before closing
    bool sideBySide;        // may be polled at the same time as other lines

    // Chooses the line in the link library for the next Tarvex_Connect; 0 when refused.
    int (*choose)(TarvexContext& link, const core::LocationRecord& location);
    // What the user is told the line is: "10.0.0.5:3001", "COM3", "COM2 dial 5551234".
    std::string (*lineText)(const core::LocationRecord& location);
    // What reaches the line, for its lock: two locations with one key share a line.
    std::string (*lockKey)(const core::LocationRecord& location);
};

// Every kind, in the order the location dialog offers them.
std::span<const LineType> LineTypes();
// The description of a location's kind; nullptr for a type no description has (a damaged record).
const LineType* LineTypeOf(std::uint8_t type);
inline const LineType* LineTypeOf(const core::LocationRecord& location) { return LineTypeOf(location.type); }

// The questions most callers ask of a location's kind (false for a type without a description).
inline bool DialsModem(const core::LocationRecord& location) {
    const LineType* t = LineTypeOf(location);
    return t && t->hasModem;
}
inline bool SearchesRate(const core::LocationRecord& location) {
    const LineType* t = LineTypeOf(location);
    return t && t->autoRate && location.autoRate != 0;
}

}  // namespace ops
