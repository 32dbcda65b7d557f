/*
 * Turns an open job, or the reason a data file was refused, into text that the caller prints.
 * Delimiters and field texts pass through one escaping routine, so a control character in them
 * shows up as an escape. The format page works from two copies of the format block: the job's
 * normalised copy supplies the values, and the file's own copy shows where normalisation changed
 * something, so both must come from the same file.
 */
#include "describe.h"

#include <cstdio>
#include <cstring>

namespace vorna {

namespace {

// The text ends at the first zero byte or, when there is none, fills the whole slot, so nothing
// past `room` is read. "AB" followed by two zeros in a room of 4 gives n = 2.
std::string zeroText(const std::uint8_t* slot, std::size_t room)
{
    const void* end = std::memchr(slot, 0, room);
    const std::size_t n = end ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(end) - slot)
                              : room;
    return escaped(slot, n);
}

// Left-aligned in `width` columns; a longer text pushes the rest of the line along.
std::string column(const std::string& s, std::size_t width)
{
    // A text of exactly `width` characters still gets one space, so neighbouring columns never run
    // together.
    return s.size() >= width ? s + " " : s + std::string(width - s.size(), ' ');
}

} // namespace

std::string escaped(const std::uint8_t* bytes, std::size_t length)
{
    std::string s = "\"";
    for (std::size_t i = 0; i < length; ++i) {
        const std::uint8_t c = bytes[i];
        switch (c) {
        case '\r': s += "\\r"; break;
        case '\n': s += "\\n"; break;
        case '\t': s += "\\t"; break;
        case '\0': s += "\\0"; break;
        case '\\': s += "\\\\"; break;
        case '"': s += "\\\""; break;
        default:
            if (c >= 0x20 && c < 0x7f) {
                s += static_cast<char>(c);
            } else {
                // Four characters and the closing zero: 0xE4 becomes \xE4 and fills all five
                // bytes.
                char hex[5];
                std::snprintf(hex, sizeof hex, "\\x%02X", c);
                s += hex;
            }
        }
    }
    return s + "\"";
}

std::string openFailureText(const std::string& path, const OpenFailure& why)
{
    switch (why.kind) {
    case OpenFailure::None: return {};
    case OpenFailure::NoMemory: return "out of memory";
    case OpenFailure::CannotOpen: return "cannot open " + path + ": " + std::strerror(why.sysError);
    case OpenFailure::NotRegular: return "cannot open " + path + ": not a regular file";
    case OpenFailure::ReadError: return "cannot read " + path + ": " + std::strerror(why.sysError);
    case OpenFailure::TooShort:
        return "not a Vorna data file: " + std::to_string(why.fileLength) +
               " bytes, shorter than the 1056-byte format block";
    case OpenFailure::BadFormat: return "not a Vorna data file: " + describeFault(why.fault);
    }
    // Reached only by a kind the switch does not list; with no default there, a compiler can warn
    // when a new kind is left out.
    return "cannot open " + path;
}

std::string infoText(const std::string& path, long long fileLength, const VornaJob& job,
                     const std::uint8_t* raw)
{
    const std::uint8_t* b = job.block();
    const Layout& l = job.layout();
    std::string s;
    auto line = [&s](const std::string& name, const std::string& value) {
        s += column(name, 18) + value + "\n";
    };
    line("file", path + ", " + std::to_string(fileLength) + " bytes");
    line("format byte", std::to_string(b[kFormatByte]));
    line("header length", std::to_string(b[kHeaderLength]));
    line("field delimiter", escaped(b + kFieldDelimiterBytes, b[kFieldDelimiterLength]) +
                                " (length " + std::to_string(b[kFieldDelimiterLength]) + ")");
    line("record delimiter", escaped(b + kRecordDelimiterBytes, b[kRecordDelimiterLength]) +
                                 " (length " + std::to_string(b[kRecordDelimiterLength]) + ")");
    std::string width = std::to_string(b[kTrailingWidth]);
    if (raw[kTrailingWidth] != b[kTrailingWidth])
        width += " (the file says " + std::to_string(raw[kTrailingWidth]) + ", read as 14)";
    line("trailing field", std::string(l.trailing ? "yes" : "no") + ", width " + width);
    line("field count", std::to_string(l.fields));
    line("record length", std::to_string(l.recordLength));
    // A file length of 0, which stands for an unknown size, makes the body 0 and `rest` zero or
    // negative, so no remark is added. With 1030 body bytes and 20 records of 50, `rest` is 30.
    const long long body = fileLength > kBlockSize ? fileLength - kBlockSize : 0;
    std::string records = std::to_string(job.recordCount());
    const long long rest = body - static_cast<long long>(job.recordCount()) * l.recordLength;
    if (rest > 0)
        records += " (" + std::to_string(rest) + (rest == 1 ? " byte" : " bytes") +
                   " after the last whole record, ignored)";
    line("records", records);

    // The heading follows the row layout below: 5 columns for the number, 24 and 44 for the texts,
    // 11 for the two limits. Change them together.
    s += "\n  #  " + column("short text", 24) + column("long text", 44) + "lower  size\n";
    for (int f = 0; f < l.fields; ++f) {
        const int at = kFieldTableOffset + kFieldDescriptionSize * f;
        std::string number = std::to_string(f + 1);
        std::string row = std::string(3 - number.size(), ' ') + number + "  ";
        row += column(zeroText(b + at + kShortText, kShortTextRoom), 24);
        row += column(zeroText(b + at + kLongText, kLongTextRoom), 44);
        char limits[32];
        std::snprintf(limits, sizeof limits, "%5d %5d", b[at + kLowerLimit], b[at + kSize]);
        row += limits;
        // Compares everything in the description ahead of its lower limit, so a difference there
        // means normalisation altered the file's bytes.
        if (std::memcmp(raw + at, b + at, kLowerLimit) != 0)
            row += "  (text cut)";
        s += row + "\n";
    }
    // 68 is the two text columns together (24 + 44), and %11d ends the width under the size
    // column.
    if (l.trailing) {
        char limits[32];
        std::snprintf(limits, sizeof limits, "%11d", l.trailingWidth);
        s += "  T  " + column("(trailing field)", 68) + limits + "\n";
    }
    return s;
}

} // namespace vorna
