// A Hayes modem in front of the simulated line: what a PC's serial port meets when the line is
// reached by telephone. Pure state machine: bytes and clock in, bytes out; the pseudo-terminal
// front moves them.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tarvex::sim {

class ModemFront {
public:
    using Clock = std::chrono::steady_clock;
    using Bytes = std::vector<uint8_t>;
    using Ms = std::chrono::milliseconds;

    struct Options {
        std::set<std::string> busyNumbers;        // dialling these gives BUSY
        std::set<std::string> unansweredNumbers;  // these ring out: NO CARRIER
        Ms dialTime{800};          // from ATD to CONNECT or BUSY
        Ms unansweredTime{6000};   // from ATD to NO CARRIER for an unanswered number
        Ms ringInterval{2000};     // between two RINGs of an incoming call
        int maxRings = 10;         // the caller gives up after these
    };

    explicit ModemFront(Options options);

    // The PC's rate on the serial side, reported by CONNECT.
    void setDteRate(int bps) { dteRate_ = bps; }

    // Bytes from the PC. Modem answers go to toPc; data for the line (while online) to toLine.
    void fromPc(const uint8_t* data, size_t size, Clock::time_point now, Bytes& toPc, Bytes& toLine);
    // Runs what is due by now: a dial's outcome, the next RING, the end of the escape's guard time.
    void poll(Clock::time_point now, Bytes& toPc, Bytes& toLine);
    std::optional<Clock::time_point> nextEvent() const;

    // The line calls the PC: RING every ringInterval until answered (ATA, or S0 rings).
    void incomingCall(Clock::time_point now);
    // The far end dropped the call.
    void lineCut(Bytes& toPc);
    // The PC closed the port (DTR dropped): the call ends, the modem waits for commands.
    void dtrDropped();

    bool online() const { return state_ == State::Online; }
    bool callUp() const { return state_ == State::Online || state_ == State::OnlineCommand; }
    // Rises at every call that is put through, so that the front gives each its own session.
    uint64_t calls() const { return calls_; }

    void setLog(std::function<void(const std::string&)> log) { log_ = std::move(log); }

private:
    enum class State { Command, Dialing, Online, OnlineCommand };
    enum class Result { Ok = 0, Connect = 1, Ring = 2, NoCarrier = 3, Error = 4, NoDialtone = 6, Busy = 7, NoAnswer = 8 };

    void reset();
    void result(Result r, Bytes& toPc);
    void text(const std::string& s, Bytes& toPc);
    void execute(const std::string& line, Clock::time_point now, Bytes& toPc);
    void connect(Clock::time_point now, Bytes& toPc);
    void hangUp();
    Ms guardTime() const { return Ms(int(regs_[12]) * 20); }
    void say(const std::string& s) const { if (log_) log_(s); }

    Options options_;
    State state_ = State::Command;
    bool echo_ = true;
    bool verbose_ = true;
    bool quiet_ = false;
    uint8_t regs_[100] {};
    std::string command_;
    int dteRate_ = 9600;
    uint64_t calls_ = 0;

    // Dialing
    Clock::time_point dialDue_ {};
    Result dialOutcome_ = Result::Connect;
    bool dialStayInCommand_ = false;

    // Incoming call
    bool ringing_ = false;
    int rings_ = 0;
    Clock::time_point nextRing_ {};

    // Escape: "+++" framed by the guard time
    Clock::time_point lastByte_ {};
    Clock::time_point lastPlus_ {};
    int pluses_ = 0;

    std::function<void(const std::string&)> log_;
};

}  // namespace tarvex::sim
