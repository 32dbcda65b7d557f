// The terminal-line simulator as a library: a line of simulated terminals that answers the
// link library's frames, in process (tests) or behind the tarvex-sim program.
//
//   tarvex::sim::Line line;
//   tarvex::sim::Scenario::demo(line);            // or Scenario::load("line.sim", line, &error)
//   tarvex::sim::Server server(line);
//   int port = server.startTcp(0);                // 127.0.0.1, any free port
//   ... Tarvex_TcpIp(ctx, "127.0.0.1", std::to_string(port).c_str(), "1") ...
//   line.edit('A', [](tarvex::sim::Terminal& t) { t.queueRecord("0001,IN\r"); });
//   server.stop();
//
// While a server runs, touch terminals only through Line::edit / Line::inspect (they hold the
// line's lock); before start and after stop, Line::terminal is fine too.
#pragma once

#include "core/terminal_model.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace tarvex::sim {

using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

// The models and what each has (its drive, the packet form it takes) are the table every part
// reads (core/terminal_model.h).
using Model = core::Model;
const char* modelName(Model model);
std::optional<Model> modelFromName(std::string_view name);  // without regard to case

// File names on a terminal's drive are compared without regard to case.
struct NameLess {
    bool operator()(const std::string& a, const std::string& b) const;
};

struct DriveFile {
    Bytes data;
    bool inUse = false;                       // marked in use (answers 8)
    std::optional<Clock::time_point> busyUntil;  // in use until then (an HN700 taking MAIN.___)
    // A terminal that tells the file wrongly: its information answer gives this text instead
    // of the size (a size that is not the file's, or no number at all).
    std::optional<std::string> announced;
    bool endless = false;  // reading never reaches the end: past its data, the data comes again
};

struct Record {
    uint16_t id = 0;
    Bytes bytes;
    bool sent = false;  // handed out in a poll answer: only then can the PC acknowledge it
};

// Per-terminal protocol memory: the last request and its answer, replayed for a repetition.
struct ReplayCache {
    bool valid = false;
    uint8_t sequence = 0;
    Bytes request;  // code and payload
    Bytes answer;   // whole answer frame
};

class Terminal {
public:
    Terminal(char address, Model model, std::string version = {});

    char address() const { return address_; }
    Model model() const { return model_; }

    // "KV450 V2.10": the model word first.
    std::string version;

    // ---- drive
    uint32_t capacityKb = 1024;
    std::map<std::string, DriveFile, NameLess> files;
    void putFile(const std::string& name, Bytes data, bool inUse = false);
    void putFile(const std::string& name, std::string_view text, bool inUse = false);
    DriveFile* file(const std::string& name);
    bool hasFile(const std::string& name) const;
    bool removeFile(const std::string& name);
    uint32_t usedKb() const;   // each file counted in whole KB
    uint32_t freeKb() const;

    // ---- transaction records, handed out oldest first; each leaves on the PC's ACK
    std::deque<Record> records;
    uint16_t queueRecord(Bytes bytes);
    uint16_t queueRecord(std::string_view text);
    uint64_t recordsDelivered = 0;  // records acknowledged by the PC
    // Drawn afresh whenever the ids start again at 1, so that the PC can tell a record of the
    // new count from one it already has (never 0: 0 means "none").
    uint32_t queueEpoch = 0;
    bool tellsEpoch = true;  // false: a terminal of the older kind, whose answers carry no epoch
    // The terminal restarts its count (a reboot): the queued records are numbered again from 1
    // under a new epoch, and none of them counts as sent.
    void restartRecordIds();
    // A confused terminal: draws a new epoch for every poll answer without starting its count
    // again, so the PC takes the same records for new ones each time.
    bool newEpochEveryAnswer = false;
    void drawNewEpoch();

    // ---- what the PC set or asked
    Bytes settings;             // last device-settings record taken (ESC_V)
    Bytes parameterPacket;      // last parameter packet, taken on the PC's ACK
    Bytes pendingPacket;        // accepted, waiting for the ACK
    Bytes recordStructure;      // KV410 record structure (DBG "?")
    bool upsOff = false;        // KV450 UPS battery turned off (DBG "F")
    std::vector<Bytes> messages;  // every model message (DBG) received, in order
    // Answers every model message with this status instead of the model's own (a terminal that
    // misbehaves); the message is still recorded in messages.
    std::optional<uint8_t> messageAnswer;
    std::array<std::string, 4> functionKeys;  // HN700/HN800 F1..F4
    int resets = 0;
    std::vector<std::string> runs;  // names run, in order
    std::vector<std::string> runnable = {"Terminal"};  // names that run besides NAME.EXE files

    // ---- clock: the terminal's clock runs from what the PC set
    std::string clock() const;  // "%04d%02d%02d%02d%02d%02d"
    bool setClock(std::string_view digits);

    // ---- behaviour
    bool silent = false;               // answers nothing at all
    int baud = 0;                      // serial line: the rate it listens at (0: the front's own)
    int stopBits = 0;                  // serial line: 1 or 2 (0: the front's own)
    int applicationTakeMs = 3000;      // HN700/HN800: MAIN.___ is in use this long after it arrives
    size_t readBlockSize = 240;        // data bytes per upload block
    size_t pollBatch = 0;              // records per poll answer at most (0: as many as fit)
    // Drops the records up to and including the one with this id, if it is queued and was sent;
    // the count. An id the terminal has not sent (a stale one, or one of an earlier count)
    // removes nothing.
    size_t acknowledgeThrough(uint16_t id);

    // ---- protocol side (used by the line)
    ReplayCache replay;
    struct OpenFile {
        enum class Mode { None, Writing, Reading } mode = Mode::None;
        std::string name;
    } open;
    uint16_t nextRecordId = 1;

private:
    char address_;
    Model model_;
    long long clockOffsetS_ = 0;  // terminal clock minus the PC's clock
};

// Faults of the line, drawn from one seeded generator so that a run can be repeated.
struct Faults {
    double drop = 0;       // share of frames lost (each direction)
    double corrupt = 0;    // share of frames with one bit flipped
    double delay = 0;      // share of answers held back
    int delayMs = 30;
    double garbage = 0;    // share of answers preceded by a few noise bytes
    uint64_t cutAfter = 0; // close the connection after this many frames received (0: never)
    uint32_t seed = 1;
    // Modem front: numbers that answer BUSY, numbers that ring unanswered (digits only).
    std::vector<std::string> busyNumbers;
    std::vector<std::string> unansweredNumbers;
    bool any() const { return drop > 0 || corrupt > 0 || delay > 0 || garbage > 0 || cutAfter > 0; }
};

struct LineStats {
    uint64_t framesIn = 0;
    uint64_t framesOut = 0;
    uint64_t bytesIn = 0;   // wire bytes of the frames received
    uint64_t bytesOut = 0;  // wire bytes of the answers sent (noise before them included)
    uint64_t replays = 0;
    uint64_t dropped = 0;
    uint64_t corrupted = 0;
    uint64_t delayed = 0;
    uint64_t connections = 0;
};

class Line {
public:
    Line();
    ~Line();
    Line(const Line&) = delete;
    Line& operator=(const Line&) = delete;

    // Adds (or replaces) the terminal at an address; a version text defaults to the model's.
    Terminal& add(char address, Model model, std::string version = {});
    Terminal* terminal(char address);
    std::vector<char> addresses() const;

    // Runs fn on the terminal at address under the line's lock; false when there is none.
    bool edit(char address, const std::function<void(Terminal&)>& fn);
    bool inspect(char address, const std::function<void(const Terminal&)>& fn) const;

    void setFaults(const Faults& faults);
    Faults faults() const;
    LineStats stats() const;

    // --verbose: one readable line per request and answer.
    void setLog(std::function<void(const std::string&)> log);

    std::mutex& mutex() const { return mutex_; }

private:
    friend class Endpoint;
    struct Impl;
    std::unique_ptr<Impl> impl_;
    mutable std::mutex mutex_;
};

// The byte-stream side of the line: one PC connection's bytes in, the terminals' bytes out.
// The TCP acceptor feeds it; another front (a pseudo-terminal, a modem) can feed it the same way.
class Endpoint {
public:
    explicit Endpoint(Line& line);
    ~Endpoint();

    // Bytes from the PC, at time now.
    void received(const uint8_t* data, size_t size, Clock::time_point now = Clock::now());
    // Bytes due for the PC by now (appended to out).
    void takeOutput(Bytes& out, Clock::time_point now = Clock::now());
    // When held-back bytes come due, if any are waiting.
    std::optional<Clock::time_point> nextDue() const;
    // The fault "cut after N frames" has struck: the front closes the connection.
    bool cut() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Builds lines from scenario files (docs/simulator.md) or the ready-made demo line.
class Scenario {
public:
    // false with a message "file:line: what" in error.
    static bool load(const std::string& path, Line& line, std::string* error);
    // Text of a scenario; relative file references are taken from baseDir.
    static bool parse(std::string_view text, const std::string& baseDir, Line& line, std::string* error);
    // KV410 at A, KV450 at B, KV480 at C, HN700 at D, HN800 at E, with sample files, records,
    // an HN700 application image and a Vorna data file.
    static void demo(Line& line);
};

}  // namespace tarvex::sim
namespace tarvex::net {
class Waker;
}
namespace tarvex::sim {

// Serves a line on 127.0.0.1: one PC connection at a time; a new one is taken once the last
// has closed (one that arrives meanwhile is closed at once).
class Server {
public:
    explicit Server(Line& line);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Listens on port (0: any free port) and serves on a thread of its own. Returns the port,
    // or -1 with error() set.
    int startTcp(uint16_t port);
    void stop();
    int port() const { return port_; }
    bool running() const { return thread_.joinable(); }
    const std::string& error() const { return error_; }
    // Closes the PC's connection now (the line stays served); returns once it is closed.
    void dropConnection();

private:
    void serve();
    Line& line_;
    std::intptr_t listenFd_ = -1;            // the system's socket (net.h)
    std::unique_ptr<net::Waker> wake_;       // stop() and dropConnection() wake the thread
    int port_ = -1;
    std::thread thread_;
    std::string error_;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> dropRequested_{false};
    std::mutex dropMutex_;                   // the drops asked for and those done
    std::condition_variable dropped_;
    uint64_t dropsAsked_ = 0;
    uint64_t dropsDone_ = 0;
    bool serving_ = false;                   // the thread has not left its loop
};

// Building blocks of the demo, also for tests.
Bytes makeApplicationImage(uint16_t size, uint16_t secondSize, const std::string& name);
Bytes makeVornaFile(int records);

}  // namespace tarvex::sim
