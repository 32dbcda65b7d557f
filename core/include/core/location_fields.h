// How the location dialogs read and write the fields of a location record: the repairs of
// unusual stored values and the texts they store. No widgets here.
#pragma once

#include <cstdint>

namespace core {

// The timeout field (8 bytes, decimal text "1" to "5"). Reads the stored text as a decimal
// number; a text that does not read as one is replaced by "1". Returns the value (which may lie
// outside 1..5; the dialog then shows no value selected).
int ReadTimeoutField(char (&timeout)[8]);

// Stores the value shown on the timeout list's top line (index 0 = 1 second).
void StoreTimeoutField(char (&timeout)[8], int topIndex);

// Baud list entry of a baud code: "2".."9" are entries 0..7, "A" entry 8, -1 otherwise.
// A code below "2" is first raised to "2" in place.
int BaudEntryOfCode(uint8_t& baudCode);
char BaudCodeOfEntry(int entry);

// Parity button of a parity byte: 0 "N", 1 "O", 2 "E"; any other byte shows as "N" (the byte
// itself is kept until the dialog stores).
int ParityButtonOfByte(uint8_t parity);
char ParityByteOfButton(int button);

// Port list entry of a port number: entries 0..127 for COM1..COM128. A number of 0 or above 128
// is first set to 1 in place.
int PortEntryOfNumber(uint8_t& port);

}  // namespace core
