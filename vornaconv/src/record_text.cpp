#include "record_text.h"

#include <cstring>

namespace vorna {

namespace {

static_assert(kMaxFields * kMaxFieldSize + 14 + (kMaxFields + 1) * kMaxDelimiter + RecordText::kLongestCopy
                  <= RecordText::kRoom,
              "a record's text and the overshoot of its last copy fit the room reserved for it");
static_assert(RecordText::kLongestCopy - 1 <= RecordText::kOverRead,
              "the over-read of a value stays in the padding");
static_assert(kMaxRecordLength + 8 <= RecordText::kRoom, "the whole-shape words fit the room");

inline std::uint64_t word(const std::uint8_t* p)
{
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
}

// Values and delimiters are short, and a copy of a fixed size is a few moves where a copy of a
// variable size is a library call: copy a fixed block that holds the whole slot and advance by
// the used length only. The caller gives room for the overshoot on both sides.
inline void copySlot(std::uint8_t* out, const std::uint8_t* in, int slot)
{
    if (slot <= 8)
        std::memcpy(out, in, 8);
    else if (slot <= 16)
        std::memcpy(out, in, 16);
    else if (slot <= 32)
        std::memcpy(out, in, 32);
    else
        std::memcpy(out, in, 48);
}

} // namespace

RecordText::RecordText(const Layout& layout, const std::uint8_t* block) : layout_(layout)
{
    std::memcpy(&fieldDelimiter_, block + kFieldDelimiterBytes, 8);
    std::memcpy(&recordDelimiter_, block + kRecordDelimiterBytes, 8);
    const Layout& l = layout_;
    narrow_ = true;
    for (int f = 0; f < l.fields; ++f)
        narrow_ = narrow_ && l.size[f] <= 8;

    wholeShape_ = l.fieldDelimiterLength == 1;
    if (!wholeShape_)
        return;
    // Field f's value sits at offset[f] + 1 in the record and at offset[f] in the text: each
    // earlier length byte became a delimiter, and the first one is gone.
    const std::size_t fieldsBytes = static_cast<std::size_t>(l.offset[l.fields]);
    valuesText_ = fieldsBytes - 1;
    shapeWords_ = (valuesText_ + 7) / 8;
    recordWords_ = (fieldsBytes + 7) / 8;
    for (int f = 0; f < l.fields; ++f) {
        const int at = l.offset[f];
        lengthMask_[at] = 0xFF;
        fullLengths_[at] = l.size[f];
        std::memset(keep_ + at, 0xFF, l.size[f]);
        if (f > 0)
            delimiters_[at - 1] = block[kFieldDelimiterBytes];
    }
}

bool RecordText::isWhole(const std::uint8_t* record) const
{
    std::uint64_t differ = 0;
    for (std::size_t i = 0; i < recordWords_; ++i)
        differ |= (word(record + 8 * i) & word(lengthMask_ + 8 * i)) ^ word(fullLengths_ + 8 * i);
    return differ == 0;
}

std::uint8_t* RecordText::format(const std::uint8_t* __restrict record, std::uint8_t* __restrict out) const
{
    if (!wholeShape_ || !isWhole(record))
        return fieldByField(record, out);
    const Layout& l = layout_;
    for (std::size_t i = 0; i < shapeWords_; ++i) {
        const std::uint64_t w = (word(record + 1 + 8 * i) & word(keep_ + 8 * i)) | word(delimiters_ + 8 * i);
        std::memcpy(out + 8 * i, &w, 8);
    }
    out += valuesText_;
    if (l.trailing) {
        std::memcpy(out, &fieldDelimiter_, 8);
        std::memcpy(out + 1, record + l.offset[l.fields], 16);
        out += 1 + l.trailingWidth;
    }
    std::memcpy(out, &recordDelimiter_, 8);
    return out + l.recordDelimiterLength;
}

std::uint8_t* RecordText::fieldByField(const std::uint8_t* __restrict record, std::uint8_t* __restrict out) const
{
    // Everything the loop needs is taken into locals first: the text buffer could otherwise be
    // taken to overlap the layout, and each store would force it to be re-read.
    const Layout& l = layout_;
    const int fields = l.fields;
    const int fdl = l.fieldDelimiterLength;
    const std::uint64_t fieldDelimiter = fieldDelimiter_;
    // Each value is followed by a delimiter; the last one is taken back below. A used length
    // byte beyond its field's size is damage: the value is taken as the whole field.
    if (narrow_) {
        for (int f = 0; f < fields; ++f) {
            const int size = l.size[f];
            const int used = record[l.offset[f]];
            std::memcpy(out, record + l.offset[f] + 1, 8);
            out += used > size ? size : used;
            std::memcpy(out, &fieldDelimiter, 8);
            out += fdl;
        }
    } else {
        for (int f = 0; f < fields; ++f) {
            const int size = l.size[f];
            const int used = record[l.offset[f]];
            copySlot(out, record + l.offset[f] + 1, size);
            out += used > size ? size : used;
            std::memcpy(out, &fieldDelimiter, 8);
            out += fdl;
        }
    }
    if (l.trailing) {
        std::memcpy(out, record + l.offset[fields], 16);
        out += l.trailingWidth;
    } else {
        out -= fdl;
    }
    std::memcpy(out, &recordDelimiter_, 8);
    return out + l.recordDelimiterLength;
}

} // namespace vorna
