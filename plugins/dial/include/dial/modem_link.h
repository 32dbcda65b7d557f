// The link calls the modem tool makes, as one table: the window calls the link library through
// it, and a test can put a recording modem of its own in its place.
#pragma once

#include "tarvex.h"

#include <functional>

namespace dial {

struct ModemLink {
    std::function<int(char* buffer, int size)> echo;
    std::function<int(const char* command)> atCmd;
    std::function<int(int timeoutMs, TarvexDisplay* display, char* reply, int size, const char* text)> init;
    std::function<int(int timeoutMs, TarvexDisplay* display, char* reply, int size, const char* text,
                      const char* number)> dial;
    std::function<int(int timeoutMs, TarvexDisplay* display, char* reply, int size, const char* text)> hangUp;
};

// The link library's modem calls on the host's link context.
ModemLink TarvexModemLink(TarvexContext& link);

}  // namespace dial
