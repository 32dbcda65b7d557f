// The simulated line on a pseudo-terminal: the PC opens the slave side as it would a serial
// port (mapped to a COM number in TarvexDll.ini) and the line answers through the master side,
// directly or behind a Hayes modem.
//
//   tarvex::sim::PtyFront front(line, options);
//   if (!front.start(&error)) ...;
//   std::string path = front.slavePath();     // "/dev/pts/7"
//
// Direct line: each terminal listens at its own rate (9600 8N1 unless told otherwise) and hears
// the PC only while the PC's port is set to that rate, stop bits and parity; an accepted
// parameter packet moves the terminal to the packet's rate once the PC has acknowledged it.
// Answers leave at the line's rate, one character time per character.
#pragma once

#include "tarvex/sim/modem_front.h"
#include "tarvex/sim/sim.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace tarvex::sim {

struct LineRate {
    int baud = 9600;
    int stopBits = 1;
    char parity = 'N';
    bool operator==(const LineRate&) const = default;
    std::string text() const;  // "9600 8N1"
};

// "300".."57600" (one of the rates a location can choose); false for any other text.
bool parseBaud(const std::string& text, int& baud);
// The rate of a location's baud code "2".."A", 0 for other codes.
int baudOfCode(uint8_t code);

struct PtyOptions {
    bool modem = false;                   // a Hayes modem in front of the line
    LineRate rate;                        // every terminal's rate unless terminalRates says else
    std::map<char, LineRate> terminalRates;
    ModemFront::Options modemOptions;
    int ringAfterMs = 0;                  // modem: an incoming call this long after the PC opens
    std::function<void(const std::string&)> log;
};

class PtyFront {
public:
    PtyFront(Line& line, PtyOptions options);
    ~PtyFront();
    PtyFront(const PtyFront&) = delete;
    PtyFront& operator=(const PtyFront&) = delete;

    // Opens the pseudo-terminal and serves on a thread of its own.
    bool start(std::string* error);
    void stop();
    const std::string& slavePath() const { return slavePath_; }

    LineRate terminalRate(char address) const;
    void setTerminalRate(char address, LineRate rate);
    // Modem: the line calls the PC now.
    void incomingCall();

    uint64_t bytesToPc() const { return bytesToPc_.load(); }
    // Every byte the PC wrote and the front has read, heard or not.
    uint64_t bytesFromPc() const { return bytesFromPc_.load(); }
    uint64_t framesNotHeard() const { return notHeard_.load(); }

private:
    struct Session;
    void serve();
    bool pcHoldsPort();  // waits a moment; true once a PC has the port open
    void drainWake();
    void say(const std::string& s) const { if (options_.log) options_.log(s); }

    Line& line_;
    PtyOptions options_;
    int master_ = -1;
    int wake_[2] = {-1, -1};
    std::string slavePath_;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> ringRequested_{false};
    std::atomic<uint64_t> bytesToPc_{0};
    std::atomic<uint64_t> bytesFromPc_{0};
    std::atomic<uint64_t> notHeard_{0};
    mutable std::mutex ratesMutex_;
    std::map<char, LineRate> rates_;
};

}  // namespace tarvex::sim
