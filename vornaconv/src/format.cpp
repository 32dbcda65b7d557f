/*
 * Decides whether a format block is valid and works out where its fields lie in a record.
 * checkFormat() changes the block in place, cutting texts and setting the trailing width, and
 * answers the record length or 0. layoutOf() then turns an accepted block into offsets without
 * checking again, so it must run second. describeFault() words the reason that fail() recorded.
 */
#include "format.h"

#include <cstring>

namespace vorna {

namespace {

// A zero-terminated text in a slot of `room` bytes may hold room - 1 characters; one that runs
// through the whole slot is cut by ending it at the slot's last byte. A text that already ends
// inside its slot is left byte for byte as it is.
void cutText(std::uint8_t* slot, int room)
{
    if (std::memchr(slot, 0, static_cast<std::size_t>(room)) == nullptr)
        slot[room - 1] = 0;
}

// Answers 0 so that checkFormat() can return it directly; a caller that wants no reason passes a
// null fault.
int fail(FormatFault* fault, FormatFault::Kind kind, int value, int field = -1)
{
    if (fault) {
        fault->kind = kind;
        fault->value = value;
        fault->field = field;
    }
    return 0;
}

} // namespace

int checkFormat(std::uint8_t* block, FormatFault* fault)
{
    if (block[kFormatByte] > 1)
        return fail(fault, FormatFault::FormatByte, block[kFormatByte]);
    if (block[kHeaderLength] != 32)
        return fail(fault, FormatFault::HeaderLength, block[kHeaderLength]);
    if (block[kFieldDelimiterLength] > kMaxDelimiter)
        return fail(fault, FormatFault::FieldDelimiterLength, block[kFieldDelimiterLength]);
    if (block[kRecordDelimiterLength] > kMaxDelimiter)
        return fail(fault, FormatFault::RecordDelimiterLength, block[kRecordDelimiterLength]);
    const int fields = block[kFieldCount];
    if (fields < 1 || fields > kMaxFields)
        return fail(fault, FormatFault::FieldCount, fields);

    int length = 0;
    for (int f = 0; f < fields; ++f) {
        std::uint8_t* d = block + kFieldTableOffset + kFieldDescriptionSize * f;
        cutText(d + kShortText, kShortTextRoom);
        cutText(d + kLongText, kLongTextRoom);
        const int lower = d[kLowerLimit];
        const int size = d[kSize];
        // Together the three tests keep 1 <= lower <= size <= 40, so the length of a valid block
        // is never 0, the answer kept for a refusal.
        if (lower < 1)
            return fail(fault, FormatFault::LowerLimitZero, lower, f);
        if (size > kMaxFieldSize)
            return fail(fault, FormatFault::SizeTooLarge, size, f);
        if (lower > size)
            return fail(fault, FormatFault::LowerAboveSize, lower, f);
        // One more for the length byte before the value: sizes 10 and 5 give 11 + 6 = 17.
        length += size + 1;
    }

    std::uint8_t& width = block[kTrailingWidth];
    // Set even when the flag is off; layoutOf() then takes the width as 0.
    if (width != 8 && width != 12 && width != 14)
        width = 14;
    if (block[kTrailingFlag] != 0)
        length += width;
    if (fault)
        *fault = FormatFault{};
    return length;
}

std::string describeFault(const FormatFault& fault)
{
    const std::string v = std::to_string(fault.value);
    // Counted from 1 for the reader: field 2 becomes "field 3: ". Faults of the header have field
    // -1 and leave this prefix unused.
    const std::string field = "field " + std::to_string(fault.field + 1) + ": ";
    switch (fault.kind) {
    case FormatFault::None: return "valid";
    case FormatFault::FormatByte: return "format byte " + v;
    case FormatFault::HeaderLength: return "header length " + v;
    case FormatFault::FieldDelimiterLength: return "field-delimiter length " + v;
    case FormatFault::RecordDelimiterLength: return "record-delimiter length " + v;
    case FormatFault::FieldCount: return "field count " + v;
    case FormatFault::LowerLimitZero: return field + "lower limit 0";
    case FormatFault::SizeTooLarge: return field + "size " + v;
    case FormatFault::LowerAboveSize: return field + "lower limit " + v + " above the size";
    }
    return "invalid";
}

Layout layoutOf(const std::uint8_t* block)
{
    Layout l;
    l.fields = block[kFieldCount];
    l.trailing = block[kTrailingFlag] != 0;
    l.trailingWidth = l.trailing ? block[kTrailingWidth] : 0;
    l.readableFields = l.fields + (l.trailing ? 1 : 0);
    l.fieldDelimiterLength = block[kFieldDelimiterLength];
    l.recordDelimiterLength = block[kRecordDelimiterLength];
    int at = 0;
    // Sizes 10 and 5 give offsets 0 and 11 and end at 17; with a trailing field of 14 the record
    // length is 31, the same as checkFormat() answers.
    for (int f = 0; f < l.fields; ++f) {
        l.size[f] = block[kFieldTableOffset + kFieldDescriptionSize * f + kSize];
        l.offset[f] = at;
        at += l.size[f] + 1;
    }
    l.offset[l.fields] = at;
    l.recordLength = at + l.trailingWidth;
    return l;
}

} // namespace vorna
