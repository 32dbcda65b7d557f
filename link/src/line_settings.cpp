/*
 * Checks stored serial settings and works out timing from them. parseLineSettings fills a
 * LineSettings, which bitsPerCharacter and wireTimeUs then use.
 */
#include "line_settings.h"

namespace tarvex::link {

namespace {
constexpr int kRates[] = {300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600};  // codes 2..A
}

int baudFromCode(char code) {
    int v;
    if (code >= '2' && code <= '9') v = code - '0';
    else if (code == 'A' || code == 'a') v = 10;
    else return 0;
    // The table starts at code '2', so 'A' counts as 10 and picks entry 8, 57600.
    return kRates[v - 2];
}

bool parseLineSettings(char baudCode, char stopBits, char parity, LineSettings& out) {
    const int baud = baudFromCode(baudCode);
    if (baud == 0) return false;
    if (stopBits != '1' && stopBits != '2') return false;
    char p = parity;
    if (p >= 'a' && p <= 'z') p = char(p - 'a' + 'A');
    if (p != 'N' && p != 'O' && p != 'E') return false;
    out.baud = baud;
    out.stopBits = stopBits - '0';
    out.parity = p;
    return true;
}

int bitsPerCharacter(const LineSettings& s) {
    return 1 + 8 + (s.parity == 'N' ? 0 : 1) + s.stopBits;
}

long long wireTimeUs(const LineSettings& s, size_t bytes) {
    if (s.baud <= 0) return 0;
    // Multiplying before dividing keeps the precision: 96 bytes at 9600 with no parity and one
    // stop bit are 960 bits, 100000 microseconds.
    return static_cast<long long>(bytes) * bitsPerCharacter(s) * 1000000LL / s.baud;
}

}  // namespace tarvex::link
