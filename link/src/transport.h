// One way to carry the terminal protocol's bytes: TCP/IP, a serial port, or a serial port with a
// Hayes modem in front. The protocol core (frames, retries, time-outs) sits above this and never
// knows which one it talks through.
#pragma once

#include "line_settings.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace tarvex::link {

class Modem;

class Transport {
public:
    virtual ~Transport() = default;

    // Opens the line. false with lastError() set when it cannot be opened.
    virtual bool open() = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;

    // Writes all bytes (blocking). false when the line failed.
    virtual bool write(const uint8_t* data, size_t size) = 0;
    // Reads what arrives within timeoutMs: returns the number of bytes read (at least 1), 0 on
    // time-out, -1 when the line failed or was closed by the peer.
    virtual long read(uint8_t* data, size_t room, int timeoutMs) = 0;
    // Drops whatever has arrived and not been read yet.
    virtual void discardInput() = 0;

    // Answer time-out for one frame of `bytes` bytes on this line: the frame's wire time plus
    // the terminal's turn time (a fixed time-out on TCP/IP).
    virtual int answerTimeoutMs(size_t bytes) const = 0;
    // Whether the caller should pause 75 ms after ACK/NAK on this line (serial and modem lines).
    virtual bool wantsAckPause() const = 0;

    // How long one call may wait for its answer in all, over every retransmission of its
    // request. A line that knows better overrides it (TCP/IP: the location's timeout). Not used
    // on a line that gives a first-byte time-out (below).
    virtual int callBudgetMs(size_t bytes) const { return 3 * answerTimeoutMs(bytes); }
    // The shortest wait before a request is sent again: no answer can arrive sooner. On a
    // half-duplex line a retransmission must never start while the answer may still be coming.
    // The protocol core lengthens the wait from the round trips it measures.
    virtual int retryFloorMs(size_t bytes) const { return answerTimeoutMs(bytes); }

    // A line whose answers start within a known time and then arrive at a known rate (a serial
    // port) gives how long after a request of requestBytes has been written the first byte of
    // its answer may take: then a try that hears nothing ends that soon, and the call gives up
    // after three such tries. 0 (the default): the line cannot tell, and each try waits its
    // whole retransmission wait (TCP/IP, where a terminal server may buffer anything).
    virtual int firstByteTimeoutMs(size_t requestBytes) const {
        static_cast<void>(requestBytes);
        return 0;
    }
    // Once an answer is arriving on such a line: how long the bytes still to come may take,
    // counted from the last byte that arrived.
    virtual int restTimeoutMs(size_t bytes) const { return answerTimeoutMs(bytes); }

    // false while the line does not reach the terminals (a modem without a call): a request
    // then ends at once as unanswered, and nothing is written.
    virtual bool reachesTerminals() const { return true; }

    // The operating system's word on the last failure, for whoever asks.
    virtual std::string lastError() const = 0;
    // What the caller is told when the line could not be opened or closed by itself. lineName
    // is what the set-up call named ("host:port"); a line whose error names it already says so.
    virtual std::string reason(const std::string& lineName) const { return lineName + ": " + lastError(); }
    // The last open failed because this user may not open the line (not in the device's group).
    virtual bool permissionDenied() const { return false; }

    // New rate, stop bits or parity for COM`port`, taken at once when this is that port's line.
    enum class Retune { NotThisLine, Applied, Failed };
    virtual Retune retune(int port, const LineSettings& settings) {
        static_cast<void>(port);
        static_cast<void>(settings);
        return Retune::NotThisLine;
    }
    // The modem in front of the line, nullptr when it has none.
    virtual Modem* modem() { return nullptr; }
};

}  // namespace tarvex::link
