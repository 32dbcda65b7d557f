// Terminal addresses: 32 per line, "A" to "Y" then "0" to "6", index 0..31 in that order.
#pragma once

namespace core {

inline constexpr char kAddressAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXY0123456";
inline constexpr int kAddressCount = 32;
static_assert(sizeof(kAddressAlphabet) == kAddressCount + 1);

// The letter of address index i (0..31); '\0' outside that range.
constexpr char AddressLetter(int i) {
    return i >= 0 && i < kAddressCount ? kAddressAlphabet[i] : '\0';
}

// The index rule every window applies to a line's first character: subtract 65 when the letter
// lies between "A" and "Z", 23 otherwise. Gives 0..31 for the 32 address letters; for anything
// else the result is meaningless (use AddressIndexChecked when the character is not trusted).
constexpr int LetterToIndex(char letter) {
    return letter >= 'A' && letter <= 'Z' ? letter - 65 : letter - 23;
}

// The index of an address letter, or -1 when the character is not one of the 32 letters.
constexpr int AddressIndexChecked(char letter) {
    if (letter >= 'A' && letter <= 'Y') return letter - 'A';
    if (letter >= '0' && letter <= '6') return letter - '0' + 25;
    return -1;
}

}  // namespace core
