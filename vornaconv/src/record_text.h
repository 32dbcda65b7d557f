// One record's text: its values in field order, the field delimiter between them (and before a
// trailing field), the record delimiter after them. Pure work on caller buffers, set up once per
// file from its layout and format block.
#pragma once

#include "format.h"

#include <cstddef>
#include <cstdint>

namespace vorna {

class RecordText {
public:
    // formatRecord reads up to this many bytes past a record's last byte.
    static constexpr std::size_t kOverRead = 64;
    // The longest fixed-size copy, and so how far a record's text may be overwritten past its
    // end (the caller gives that room).
    static constexpr std::size_t kLongestCopy = 48;
    // Room for one record's text however the format is laid out (16 x 40 values, 14 trailing
    // bytes, 17 delimiters of 7 bytes: 773 bytes), plus the overshoot of the last copy.
    static constexpr std::size_t kRoom = 1024;

    RecordText(const Layout& layout, const std::uint8_t* block);

    // Appends the text of the record at `record` at `out` (room kRoom); answers its end.
    std::uint8_t* format(const std::uint8_t* __restrict record, std::uint8_t* __restrict out) const;

private:
    std::uint8_t* fieldByField(const std::uint8_t* __restrict record, std::uint8_t* __restrict out) const;
    bool isWhole(const std::uint8_t* record) const;

    Layout layout_;
    std::uint64_t fieldDelimiter_ = 0;
    std::uint64_t recordDelimiter_ = 0;
    // No field wider than a fixed 8-byte copy: the copy needs no choice of size.
    bool narrow_ = false;

    // A record whose every value fills its field, with a one-byte field delimiter, has a text of
    // one fixed shape: up to its trailing field, the record less its first byte with each other
    // length byte replaced by the delimiter. Such records go out a word at a time. For the
    // valuesText_ bytes of that text:
    bool wholeShape_ = false;
    std::size_t valuesText_ = 0;  // the fields' values and the delimiters between them
    std::size_t shapeWords_ = 0;  // 8-byte words covering valuesText_
    // 0xFF where the text takes the record's byte, 0 where the delimiter goes.
    std::uint8_t keep_[kMaxRecordLength + 8] = {};
    // The delimiter where it goes, 0 elsewhere.
    std::uint8_t delimiters_[kMaxRecordLength + 8] = {};
    // Over the record's fields (its trailing field left out): 0xFF at each length byte, and
    // the field's size there.
    std::uint8_t lengthMask_[kMaxRecordLength + 8] = {};
    std::uint8_t fullLengths_[kMaxRecordLength + 8] = {};
    std::size_t recordWords_ = 0;
};

} // namespace vorna
