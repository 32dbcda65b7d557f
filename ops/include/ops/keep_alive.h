// The keep-alive probe of a connected line: the decisions of one tick, apart from the window.
//
// The activity mark is a bit set: bit 0 says "something happened since the last tick" (any command
// of the main window sets it, and so does a terminal that answered the probe). Each tick shifts it
// left, so bit 1 then holds what bit 0 said at the previous tick.
#pragma once

#include "core/config_block.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ops {

// What keeps a tick from probing: a command is running (busy counter), there is no line (no
// current location), or the connect sequence is in progress ("Connect..." still enabled).
struct KeepAliveGuards {
    bool busy = false;
    bool hasLocation = false;
    bool connectEnabled = false;
};

// Steps 1 and 2 of a tick: shifts the mark and tells whether the line is to be probed. A tick
// that may not probe marks itself active, so that a line is never dropped right after a command.
bool KeepAliveEnter(uint32_t& mark, const KeepAliveGuards& guards);

enum class KeepAliveOutcome {
    Quiet,             // nothing to do until the next tick
    Disconnect,        // no terminal answered over two ticks: drop the line
    RefreshTerminals,  // a version text differs from the listed one: list the terminals again
};

struct KeepAliveLine {
    // One flag per address index (0..31); non-zero = the address is in use.
    const core::Int32LE* addressFlags = nullptr;
    // The version text the terminal list shows for this letter, empty when the list has none.
    std::function<std::string(char letter)> listedVersion;
    // Asks the terminal: a link status and, with status 1, its version text.
    std::function<int(char letter, std::string& version)> askVersion;
};

// Step 3 and 4: asks each enabled address, stops at the first version that differs from the list.
KeepAliveOutcome KeepAliveProbe(uint32_t& mark, const KeepAliveLine& line);

// The version text of a header line of the terminal list for letter: the rest of the first line
// that begins with the letter, ":", "\" and a carriage return (case ignored); empty when none.
std::string ListedVersion(const std::vector<std::string>& terminalLines, char letter);

}  // namespace ops
