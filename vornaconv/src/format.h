// The Vorna format block: the rules that make it valid, its normalisation and the record layout
// it describes. Pure functions over caller buffers.
#pragma once

#include <cstdint>
#include <string>

namespace vorna {

// Header bytes.
constexpr int kFormatByte = 0;
constexpr int kHeaderLength = 1;
constexpr int kFieldDelimiterLength = 5;
constexpr int kFieldDelimiterBytes = 6;
constexpr int kRecordDelimiterLength = 13;
constexpr int kRecordDelimiterBytes = 14;
constexpr int kTrailingWidth = 24;
constexpr int kTrailingFlag = 25;
constexpr int kFieldCount = 26;

// Field description bytes, description i at 32 + 64 i.
constexpr int kFieldTableOffset = 32;
constexpr int kFieldDescriptionSize = 64;
constexpr int kShortText = 0;
constexpr int kShortTextRoom = 21;
constexpr int kLongText = 21;
constexpr int kLongTextRoom = 41;
constexpr int kLowerLimit = 62;
constexpr int kSize = 63;

constexpr int kBlockSize = 1056;
constexpr int kMaxFields = 16;
constexpr int kMaxFieldSize = 40;
constexpr int kMaxDelimiter = 7;
constexpr int kMaxRecordLength = 670;

// Why a block is not valid; field is the 0-based description concerned.
struct FormatFault {
    enum Kind {
        None,
        FormatByte,
        HeaderLength,
        FieldDelimiterLength,
        RecordDelimiterLength,
        FieldCount,
        LowerLimitZero,
        SizeTooLarge,
        LowerAboveSize
    };
    Kind kind = None;
    int field = -1;
    int value = 0;
};

// Checks and normalises a block in place. Answers R, or 0 with *fault set.
int checkFormat(std::uint8_t* block, FormatFault* fault);

// "header length 31", "field 3: size 41" ...
std::string describeFault(const FormatFault& fault);

// The record layout of a valid, normalised block.
struct Layout {
    int recordLength = 0;       // R
    int fields = 0;             // F
    bool trailing = false;
    int trailingWidth = 0;
    int readableFields = 0;     // F, plus 1 with a trailing field
    int fieldDelimiterLength = 0;
    int recordDelimiterLength = 0;
    std::uint8_t size[kMaxFields] = {};
    int offset[kMaxFields + 1] = {}; // offset of field f's length byte; [F] is the trailing field
};

Layout layoutOf(const std::uint8_t* block);

} // namespace vorna
