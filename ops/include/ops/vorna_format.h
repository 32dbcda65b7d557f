// VORNA.TAB's format block moved on its own through the library's background transfer: read
// from the terminal before an erase that keeps the form, and written back afterwards as an
// empty data file.
#pragma once

#include "tarvex.h"

#include <cstdint>
#include <functional>

namespace ops {

inline constexpr int32_t kVornaFormatBytes = 1056;  // the format block, as written back
inline constexpr int32_t kVornaFormatRoom = 1152;   // room given for reading it

// The background transfer's waits: its count is asked every pollMs until it ends, a whole
// block has moved, or limitMs have passed (a library that keeps answering "running" must not
// hold the caller for ever).
struct BulkWait {
    int pollMs = 125;
    int limitMs = 60000;
};

enum FormatKeep : int { kFormatKept = 0, kFormatNotRead = 1, kFormatNotValid = 2 };

// Reads the format block into buffer (kVornaFormatRoom bytes); valid checks it (and may
// normalise it in place).
int KeepVornaFormat(TarvexContext* ctx, char letter, uint8_t* buffer,
                    const std::function<bool(uint8_t*)>& valid, const BulkWait& wait = {});

// Writes the kept block back as the whole file; true when all of it went.
bool RestoreVornaFormat(TarvexContext* ctx, char letter, uint8_t* buffer, const BulkWait& wait = {});

}  // namespace ops
