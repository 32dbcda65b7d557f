// The protocol core of the link library: one line, the frames on it, sequence numbers,
// retransmission and the answer time-outs. It talks through a Transport and never knows which.
#pragma once

#include "codec.h"
#include "transport.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

namespace tarvex::link {

// What the library remembers of one terminal between calls.
struct TerminalState {
    uint8_t sequence = 0;         // of the last request sent to this address
    bool sequenceStarted = false;
    enum class File : uint8_t { None, Writing, Reading } file = File::None;
    uint32_t offset = 0;          // of the next block of the open terminal file
    uint32_t pendingBlock = 0;    // bytes of the last delivered read block, counted on ACK
    bool recordPending = false;   // the last answer was a record that still awaits ACK/NAK
    uint16_t pendingRecordId = 0;
    uint16_t ackedRecordId = 0;   // 0: none acknowledged yet
    bool ackToSend = false;       // ackedRecordId not yet told to the terminal
    // The terminal has answered a poll that named ackedRecordId: it has dropped those records,
    // and a later poll names none, so that a stale id cannot meet a new record of the same id.
    bool ackHeard = false;
    uint32_t epoch = 0;           // the terminal's queue epoch as its last poll answer told (0: none)
    // Records of the last poll answer not yet handed to the caller (a terminal sends as many as
    // fit in one frame; they stay on the terminal until acknowledged).
    struct Record {
        uint16_t id;
        uint8_t length;
        std::array<uint8_t, 255> bytes;
    };
    std::vector<Record> batch;
    size_t next = 0;
};

struct LinkStats {
    uint64_t requests = 0;
    uint64_t retransmissions = 0;
    uint64_t timeouts = 0;
    uint64_t strayFrames = 0;   // valid frames that answered nothing we asked
    uint64_t duplicateRecords = 0;
};

class Session {
public:
    Session() = default;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // The line the next connect opens; replaces (and closes) the current one.
    void setTransport(std::unique_ptr<Transport> transport);
    Transport* transport() { return transport_.get(); }

    bool connect();
    void disconnect();
    bool isOpen() const { return transport_ && transport_->isOpen(); }

    // Sends one request to the terminal at letter and waits for its answer, sending it again
    // with the same sequence number when no answer comes. Returns the answer's status code, or
    // TARVEX_TIMEOUT (130) when the call's time budget ran out or the line failed.
    int exchange(char letter, uint8_t code, const uint8_t* payload, size_t size, Frame& answer);
    // A request that is not answered (ACK, NAK). 4 when written, 130 when the line failed.
    int notify(char letter, uint8_t code, const uint8_t* payload, size_t size);
    // Tells the terminal the records acknowledged since its last poll, if any. Done before any
    // other request to that address and before the line closes; a poll carries it itself.
    void flushAcknowledgement(int index);
    // Sends that acknowledgement now, in an ACK frame; 4 when written, 130 when the line failed.
    int acknowledgeRecords(int index);

    // Tarvex_DelayEx: the time budget of each call while a block copy runs (0: the line's own).
    void setBudgetOverride(int ms) { overrideMs_ = ms > 0 ? ms : 0; }
    int budgetOverride() const { return overrideMs_; }

    TerminalState& terminal(int index) { return terminals_[size_t(index)]; }
    const LinkStats& stats() const { return stats_; }
    void noteDuplicateRecord() { ++stats_.duplicateRecords; }

private:
    using Clock = std::chrono::steady_clock;
    // One transmission of a request and the wait for its answer.
    struct Try {
        Clock::time_point sentAt;
        Clock::time_point quietEnd;  // the wait ends here when nothing arrives
        Clock::time_point cap;       // and here at the latest, whatever arrives
        int firstByteMs = 0;         // the line's first-byte time-out (0: none)
        int gapMs = 0;               // without one: the longest pause inside an answer in progress
        int longestMs = 0;           // first byte as late as it may come, then the longest frame
        bool capRenewed = false;     // cap moved once behind a frame that was not the answer
        bool heard = false;          // bytes arrived
        bool drained = false;        // the answer was found behind noise once the line fell quiet
    };
    // 1: answer holds the answer; 0: none came in this try; -1: the line failed.
    int waitForAnswer(const Frame& request, Try& attempt, Frame& answer);
    uint8_t nextSequence(int index);
    int retransmitWaitMs(size_t bytes, int budgetMs, int sent) const;
    void sampleRoundTrip(double us);

    std::unique_ptr<Transport> transport_;
    FrameDecoder decoder_;
    std::array<TerminalState, 32> terminals_{};
    int overrideMs_ = 0;
    bool haveRtt_ = false;
    double srttUs_ = 0;
    double rttvarUs_ = 0;
    uint32_t seed_ = 0;
    LinkStats stats_;
};

}  // namespace tarvex::link
