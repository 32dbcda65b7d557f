// VornaJob: one open Vorna data file, its normalised format block, its counts and the record it
// read last.
#pragma once

#include "file_io.h"
#include "format.h"

#include <cstdint>
#include <string>

namespace vorna {

// Why VornaOpen refused a file, for callers that tell the operator.
struct OpenFailure {
    enum Kind { None, NoMemory, CannotOpen, NotRegular, TooShort, ReadError, BadFormat };
    Kind kind = None;
    int sysError = 0;          // errno for CannotOpen and ReadError
    long long fileLength = 0;  // for TooShort
    FormatFault fault;         // for BadFormat
};

// How a conversion ended, beyond its result code.
struct ConvertOutcome {
    std::uint16_t code = 0;
    bool created = false;      // the text file was created; a code 1 after it is a write error
    bool sameFile = false;     // code 1: the text path names the data file itself
    int sysError = 0;          // errno for code 1 (create or write) and 2
    std::int32_t record = -1;  // the record that could not be read, for code 2
    std::int32_t written = 0;  // records written whole
};

class VornaJob {
public:
    // Answers a new handle, or nullptr with *why set.
    static VornaJob* open(const char* path, OpenFailure* why);
    ~VornaJob();
    VornaJob(const VornaJob&) = delete;
    VornaJob& operator=(const VornaJob&) = delete;

    std::uint16_t fieldRead(std::int32_t record, std::uint16_t field, std::uint8_t* length,
                            char* text);
    ConvertOutcome convert(const char* textPath);

    const std::uint8_t* block() const { return block_; }
    const Layout& layout() const { return layout_; }
    std::int32_t recordCount() const { return recordCount_; }
    std::uint16_t fieldCount() const { return static_cast<std::uint16_t>(layout_.readableFields); }
    // Copies a delimiter (up to its length, stopping at a zero byte) and a terminating zero.
    char* delimiter(bool record, char* text8) const;

private:
    VornaJob() = default;
    bool loadRecord(std::int32_t record);

    FileHandle fd_ = kNoFile;
    // Which file it is, so that a conversion never writes over its own data file.
    unsigned long long volume_ = 0;
    unsigned long long index_ = 0;
    std::uint8_t block_[kBlockSize] = {};
    Layout layout_;
    std::int32_t recordCount_ = 0;
    std::int32_t held_ = -1;
    // Room for the longest record and the over-read of the text's fixed-size copies.
    std::uint8_t record_[kMaxRecordLength + 64] = {};
};

} // namespace vorna
