/*
 * Converts the stored bytes of a location's fields to zero-based entry and button numbers, and
 * back. Some of the readers also correct the field they are given, so reading can change the
 * caller's data.
 */
#include "core/location_fields.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace core {

int ReadTimeoutField(char (&timeout)[8]) {
    char text[sizeof timeout + 1] = {};
    std::memcpy(text, timeout, sizeof timeout);  // the stored field may lack its terminator
    int value = 0;
    if (std::sscanf(text, "%d", &value) != 1) {
        // Text with no leading number becomes "1" in the field itself, which keeps it in step with
        // the value returned.
        std::memset(timeout, 0, sizeof timeout);
        timeout[0] = '1';
        return 1;
    }
    return value;
}

void StoreTimeoutField(char (&timeout)[8], int topIndex) {
    if (topIndex < 0 || topIndex > 4) topIndex = 0;
    std::memset(timeout, 0, sizeof timeout);
    std::snprintf(timeout, sizeof timeout, "%d", topIndex + 1);
}

int BaudEntryOfCode(uint8_t& baudCode) {
    // Codes below "2" are raised in place; a code above "9" other than "A" stays as it is and
    // gives -1.
    if (baudCode < '2') baudCode = '2';
    if (baudCode <= '9') return baudCode - '2';
    if (baudCode == 'A') return 8;
    return -1;
}

char BaudCodeOfEntry(int entry) {
    if (entry >= 8) return 'A';
    if (entry < 0) entry = 0;
    return static_cast<char>('2' + entry);
}

int ParityButtonOfByte(uint8_t parity) {
    switch (parity) {
    case 'O': return 1;
    case 'E': return 2;
    default: return 0;
    }
}

char ParityByteOfButton(int button) { return button == 1 ? 'O' : button == 2 ? 'E' : 'N'; }

int PortEntryOfNumber(uint8_t& port) {
    if (port == 0 || port > 128) port = 1;
    return port - 1;
}

}  // namespace core
