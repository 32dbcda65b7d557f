// One handler per request code: how a simulated terminal answers it. behaviour.cpp holds the
// table from code to handler; the drive's handlers live in drive_requests.cpp.
#pragma once

#include "codec.h"
#include "tarvex/sim/sim.h"

#include <string>

namespace tarvex::sim::handlers {

// The terminal's answer codes.
enum : uint8_t { OK = 1, EOT = 2, EOF_ = 3, ACK = 4, NAK = 5, YES = 6, NO = 7, USE = 8, ERROR_ = 128 };

// Fills answer (code and payload) and returns true, or returns false for a request that is
// not answered. The answer comes in with code ERROR_ and no payload.
using Handler = bool (*)(Terminal& t, const link::Frame& request, link::Frame& answer, Clock::time_point now);

// The request's payload from byte from on, as text.
std::string payloadText(const link::Frame& f, size_t from = 0);
// A text answer: the code and as much of s as the frame holds.
void text(link::Frame& answer, uint8_t code, const std::string& s);
bool isHandheld(Model m);

// The drive: listing, information, erasing, running, the open file and its blocks, the space.
bool find(Terminal& t, const link::Frame& rq, link::Frame& answer, Clock::time_point now);
bool info(Terminal& t, const link::Frame& rq, link::Frame& answer, Clock::time_point now);
bool erase(Terminal& t, const link::Frame& rq, link::Frame& answer, Clock::time_point now);
bool run(Terminal& t, const link::Frame& rq, link::Frame& answer, Clock::time_point now);
bool openWrite(Terminal& t, const link::Frame& rq, link::Frame& answer, Clock::time_point now);
bool openRead(Terminal& t, const link::Frame& rq, link::Frame& answer, Clock::time_point now);
bool writeBlock(Terminal& t, const link::Frame& rq, link::Frame& answer, Clock::time_point now);
bool readBlock(Terminal& t, const link::Frame& rq, link::Frame& answer, Clock::time_point now);
bool closeFile(Terminal& t, const link::Frame& rq, link::Frame& answer, Clock::time_point now);
bool space(Terminal& t, const link::Frame& rq, link::Frame& answer, Clock::time_point now);

// A file being written is no longer in use once another is opened or the terminal resets.
void releaseWritten(Terminal& t);

}  // namespace tarvex::sim::handlers
