// Sample contents for the simulated drives: a fixed byte pattern, an HN700 application image
// and a Vorna data file.
#include "scenario_parts.h"

#include <cstdio>
#include <cstring>

namespace tarvex::sim {

// A linear congruential generator: the same seed gives the same bytes on each run, and a longer
// pattern begins with the shorter one. The unsigned arithmetic wraps at 32 bits.
Bytes scenario::pattern(size_t n, uint32_t seed) {
    Bytes b(n);
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        // Bits 16 to 23 are taken because the low bits of such a generator repeat after short
        // periods.
        b[i] = uint8_t(x >> 16);
    }
    return b;
}

Bytes makeApplicationImage(uint16_t size, uint16_t secondSize, const std::string& name) {
    const size_t nameAt = 64;
    const size_t need = nameAt + 1 + name.size();
    // The length byte at 64 and the name must fit, so a small size is raised, for "STOCK" to 70;
    // the raised size is the one stored.
    if (size < need) size = uint16_t(need);
    Bytes b = scenario::pattern(size, size);
    // Numbers go in high byte first: 12000 is 0x2EE0, stored as 0x2E, 0xE0.
    b[51] = uint8_t(size >> 8);
    b[52] = uint8_t(size);
    b[53] = uint8_t(secondSize >> 8);
    b[54] = uint8_t(secondSize);
    b[55] = 1;
    b[56] = 0;
    b[57] = 0;
    b[58] = uint8_t(nameAt >> 8);
    b[59] = uint8_t(nameAt);
    b[nameAt] = uint8_t(name.size());
    std::memcpy(b.data() + nameAt + 1, name.data(), name.size());
    return b;
}

// The head takes 1056 bytes and a record 39: three length bytes, values of 8, 4 and 10 bytes, and
// a 14-character stamp. Five records make 1251 bytes.
Bytes makeVornaFile(int records) {
    Bytes b(1056, 0);
    b[0] = 0;
    b[1] = 32;
    b[5] = 1;
    b[6] = ',';
    b[13] = 2;
    b[14] = '\r';
    b[15] = '\n';
    b[24] = 14;  // trailing field: the time stamp of the record
    b[25] = 1;
    struct Field {
        const char* shortText;
        const char* longText;
        uint8_t lower, size;
    };
    const Field fields[] = {{"Item", "Item number", 1, 8}, {"Qty", "Quantity counted", 1, 4}, {"Place", "Shelf or place", 1, 10}};
    b[26] = 3;
    for (int i = 0; i < 3; ++i) {
        // A descriptor has 21 bytes for the short text and 41 for the long one, closing zeros
        // included; new texts must stay within that.
        uint8_t* d = b.data() + 32 + 64 * i;
        std::strcpy(reinterpret_cast<char*>(d), fields[i].shortText);
        std::strcpy(reinterpret_cast<char*>(d + 21), fields[i].longText);
        d[62] = fields[i].lower;
        d[63] = fields[i].size;
    }
    for (int r = 0; r < records; ++r) {
        char value[3][16];
        std::snprintf(value[0], sizeof value[0], "%06d", 100100 + r * 7);
        std::snprintf(value[1], sizeof value[1], "%d", 1 + (r * 13) % 250);
        std::snprintf(value[2], sizeof value[2], "R%02d-S%d", 1 + r % 40, 1 + r % 6);
        for (int i = 0; i < 3; ++i) {
            const size_t len = std::strlen(value[i]);
            b.push_back(uint8_t(len));
            // Blanks fill a value up to its field's size, which keeps all records equally long;
            // the length byte before it tells where the value ends.
            for (size_t k = 0; k < fields[i].size; ++k) b.push_back(k < len ? uint8_t(value[i][k]) : uint8_t(' '));
        }
        char stamp[16];
        std::snprintf(stamp, sizeof stamp, "202401%02d%02d%02d00", 2 + r % 27, 8 + r % 10, r % 60);
        b.insert(b.end(), stamp, stamp + 14);
    }
    return b;
}

}  // namespace tarvex::sim
