// The echo wait of the modem tool: the modem's text is collected into the History until it
// answers or 5000 ms have passed. Without Qt, so that it runs against a clock of the test's own.
#pragma once

#include <cstdint>
#include <functional>

namespace dial {

inline constexpr std::uint32_t kEchoLimitMs = 5000;
inline constexpr int kEchoBufferSize = 256;
inline constexpr int kAnswerPickedUp = 2;
// A silent pass that took less than this of the clock waits out the rest before the next: an
// echo that answers at once (a line without a modem, a closed line) would otherwise spin
// through the whole limit.
inline constexpr std::uint32_t kSilentPassMs = 50;

struct EchoSource {
    // Fills buffer (zero-terminated, size bytes) with the modem's latest text; 0 is no answer.
    std::function<int(char* buffer, int size)> echo;
    // Shows the text in the History.
    std::function<void(const char* text)> show;
    // The millisecond tick counter; it wraps.
    std::function<std::uint32_t()> tick;
    // How long the echo is read at most.
    std::uint32_t limitMs = kEchoLimitMs;
    // Waits ms milliseconds (a silent pass's rest); sleeps the calling thread unless set.
    std::function<void(std::uint32_t ms)> pause;
};

enum class EchoUntil {
    AnyAnswer,  // after a command: the first non-zero echo result
    PickedUp,   // call detection: the result 2
};

// Echo passes, each reading while the modem keeps sending, until the wanted answer came or the
// source's limit (5000 ms) passed since start. Only text is shown (an empty echo adds nothing to
// the History, so it is not handed on), and a silent pass lasts at least kSilentPassMs. A tick below start means the counter wrapped:
// start becomes that tick (the caller's mark follows it). Returns the answer of the last pass (0: none); in a
// detection, a 2 is not replaced by a later result of its pass.
int EchoLoop(const EchoSource& source, char* buffer, std::uint32_t& start, EchoUntil until);

// After a command was sent: from now until any answer.
int EchoUntilAnswer(const EchoSource& source, char* buffer);

}  // namespace dial
