// Serial line settings as the location stores them (baud code, stop bits, parity characters)
// and what follows from them: the bit rate and the wire time of a character.
#pragma once

#include <cstddef>

namespace tarvex::link {

struct LineSettings {
    int baud = 9600;      // bit/s
    int stopBits = 1;     // 1 or 2
    char parity = 'N';    // 'N', 'O' or 'E'

    bool operator==(const LineSettings&) const = default;
};

// "2" 300 ... "9" 38400, "A" 57600 bit/s; 0 for any other code.
int baudFromCode(char code);

// Reads the three location characters. false (out untouched) when any of them is not a valid
// code: a line is never opened at a guessed rate.
bool parseLineSettings(char baudCode, char stopBits, char parity, LineSettings& out);

// Bits on the wire per character: start, eight data bits, parity when used, stop bits.
int bitsPerCharacter(const LineSettings& s);
// Wire time of `bytes` characters in microseconds.
long long wireTimeUs(const LineSettings& s, size_t bytes);

}  // namespace tarvex::link
