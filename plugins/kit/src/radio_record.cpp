/*
 * Maps record bytes to radio buttons and back by searching a group's choices in order, so the
 * first match wins.
 */
#include "kit/radio_record.h"

namespace kit {

bool InSet(const RadioByte& group, std::uint8_t byte) {
    // Relies on button ids not being negative, since -1 means no match.
    return ButtonOf(group, byte) >= 0;
}

void Normalise(const std::vector<RadioByte>& groups, std::uint8_t* record) {
    for (const RadioByte& g : groups) {
        if (!InSet(g, record[g.offset])) record[g.offset] = static_cast<std::uint8_t>(g.fallback);
    }
}

int ButtonOf(const RadioByte& group, std::uint8_t byte) {
    for (const RadioChoice& c : group.choices) {
        // Compared unsigned: where char is signed, a value of 0x80 or more would never equal the
        // byte.
        if (static_cast<std::uint8_t>(c.value) == byte) return c.id;
    }
    return -1;
}

char ChosenByte(const RadioByte& group, const std::function<bool(int id)>& checked) {
    for (const RadioChoice& c : group.choices) {
        if (checked(c.id)) return c.value;
    }
    return group.fallback;
}

}  // namespace kit
