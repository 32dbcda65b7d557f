// The Hayes dialogue with a modem in front of a serial line: command texts out (a "~" is half a
// second's pause), result lines back, every line shown on the caller's display.
#pragma once

#include "tarvex.h"
#include "transport.h"

#include <string>

namespace tarvex::link {

enum class ModemResult { None, Ok, Connect, Ring, NoCarrier, Error, NoDialtone, Busy, NoAnswer };

// The result a modem line stands for (verbose or numeric form), None for any other text.
// For CONNECT, *rate (when given) takes the rate that follows it, 0 when none does.
ModemResult parseModemLine(const std::string& line, int* rate = nullptr);
// Results that end a command.
bool isFinalResult(ModemResult r);

class Modem {
public:
    static constexpr int kPauseMs = 500;

    // Sends `text` and waits up to timeoutMs after it has gone for a final result. Lines that
    // arrive before the last part of the text has gone (for instance the OK of a "+++" during
    // the pause that follows it) are shown but do not count. lastLine takes the last line the
    // modem sent.
    ModemResult command(Transport& line, const std::string& text, int timeoutMs,
                        const TarvexDisplay* display, std::string* lastLine);
    // Sends `text` with its pauses and returns without waiting for an answer.
    bool send(Transport& line, const std::string& text, const TarvexDisplay* display);
    // What the modem sent since the last look, raw, at most size-1 bytes (the rest waits for the
    // next call). 0: nothing; 2: a call was picked up (CONNECT after RING); 1: other text.
    int echo(Transport& line, char* buffer, int size);

    // The rate of the last CONNECT, 0 while no call is up.
    int connectRate() const { return connectRate_; }
    // The modem said the call is down (or was told to end it): it has the line again.
    void callEnded() {
        connectRate_ = 0;
        ringSeen_ = false;
        holdsLine_ = true;
    }
    // The port was opened or closed: nothing is known of a modem or a call.
    void forget() {
        connectRate_ = 0;
        ringSeen_ = false;
        holdsLine_ = false;
    }
    // The modem answered our dialogue and no call has come up since (or the call is down):
    // the line ends at the modem's command line, where a terminal request would only leave
    // half a command (its address byte starts "A", a sequence number "T") in front of the
    // next dial. A command the caller sends raw leaves the call's state to the caller.
    bool holdsLine() const { return holdsLine_; }

private:
    // Reads what arrives within waitMs and shows each complete line. Returns the last final
    // result among them when `counting`.
    ModemResult collect(Transport& line, int waitMs, const TarvexDisplay* display, bool counting,
                        std::string* lastLine);
    // Shows one line and notes what it means for the call; returns its result.
    ModemResult takeLine(const std::string& text, const TarvexDisplay* display, std::string* lastLine);
    bool sendParts(Transport& line, const std::string& text, const TarvexDisplay* display);

    std::string partial_;   // a line not yet ended by CR or LF
    std::string echoed_;    // text read for echo() and not yet handed out
    bool ringSeen_ = false;
    bool holdsLine_ = false;
    int connectRate_ = 0;
};

}  // namespace tarvex::link
