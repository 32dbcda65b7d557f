// Settings records whose bytes are chosen with groups of radio buttons: one group per byte,
// each button standing for one value of that byte. Plain logic, shared by the device dialogs.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace kit {

struct RadioChoice {
    int id;        // the radio button
    char value;    // the byte it stands for
};

struct RadioByte {
    int offset;                         // the byte in the record
    std::vector<RadioChoice> choices;   // in the order of precedence on OK: the first checked wins
    char fallback;                      // a byte outside the set, or no button checked
};

// Whether the byte is one the group can show.
bool InSet(const RadioByte& group, std::uint8_t byte);
// Replaces a byte outside its set by its fallback.
void Normalise(const std::vector<RadioByte>& groups, std::uint8_t* record);
// The button that shows the byte (after Normalise), -1 when none does.
int ButtonOf(const RadioByte& group, std::uint8_t byte);
// The byte of the first checked button in order of precedence, the fallback when none is.
char ChosenByte(const RadioByte& group, const std::function<bool(int id)>& checked);

}  // namespace kit
