#include "tarvex/sim/pty_front.h"

#include "codec.h"

#include <algorithm>
#include <deque>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace tarvex::sim {

namespace {

constexpr int kRates[] = {300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600};

int baudOfSpeed(speed_t s) {
    switch (s) {
    case B300: return 300;
    case B600: return 600;
    case B1200: return 1200;
    case B2400: return 2400;
    case B4800: return 4800;
    case B9600: return 9600;
    case B19200: return 19200;
    case B38400: return 38400;
    case B57600: return 57600;
    case B115200: return 115200;
    default: return 0;
    }
}

int bitsPerChar(const LineRate& r) { return 1 + 8 + (r.parity == 'N' ? 0 : 1) + r.stopBits; }

std::chrono::microseconds wireTime(const LineRate& r, size_t bytes) {
    if (r.baud <= 0) return std::chrono::microseconds(0);
    return std::chrono::microseconds(static_cast<long long>(bytes) * bitsPerChar(r) * 1000000LL / r.baud);
}

// Characters handed over together: about 4 ms of the line's time.
size_t chunkOf(const LineRate& r, size_t waiting) {
    const size_t perChunk = r.baud > 0 ? size_t(r.baud / bitsPerChar(r) / 250) : 1;
    return std::max<size_t>(1, std::min(waiting, perChunk));
}

}  // namespace

std::string LineRate::text() const {
    return std::to_string(baud) + " 8" + parity + std::to_string(stopBits);
}

bool parseBaud(const std::string& text, int& baud) {
    for (int r : kRates)
        if (text == std::to_string(r)) {
            baud = r;
            return true;
        }
    return false;
}

int baudOfCode(uint8_t code) {
    if (code >= '2' && code <= '9') return kRates[code - '2'];
    if (code == 'A' || code == 'a') return 57600;
    return 0;
}

PtyFront::PtyFront(Line& line, PtyOptions options) : line_(line), options_(std::move(options)) {}

PtyFront::~PtyFront() { stop(); }

LineRate PtyFront::terminalRate(char address) const {
    std::lock_guard lock(ratesMutex_);
    auto it = rates_.find(address);
    return it == rates_.end() ? options_.rate : it->second;
}

void PtyFront::setTerminalRate(char address, LineRate rate) {
    std::lock_guard lock(ratesMutex_);
    rates_[address] = rate;
}

void PtyFront::incomingCall() {
    ringRequested_ = true;
    const char b = 1;
    if (wake_[1] >= 0) [[maybe_unused]] ssize_t w = ::write(wake_[1], &b, 1);
}

bool PtyFront::start(std::string* error) {
    if (thread_.joinable()) return true;
    auto failed = [&](const char* what) {
        if (error) *error = std::string(what) + ": " + std::strerror(errno);
        if (master_ >= 0) ::close(master_);
        master_ = -1;
        return false;
    };
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (master_ < 0) return failed("posix_openpt");
    if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return failed("unlockpt");
    char name[128];
    if (::ptsname_r(master_, name, sizeof name) != 0) return failed("ptsname");
    slavePath_ = name;
    // Open the slave once and close it: from then on the master reports a hang-up whenever no
    // PC holds the port, which is how the front sees the PC come and go.
    const int slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0) return failed("open slave");
    struct termios t {};
    if (::tcgetattr(slave, &t) == 0) {
        ::cfmakeraw(&t);
        ::cfsetispeed(&t, B9600);
        ::cfsetospeed(&t, B9600);
        ::tcsetattr(slave, TCSANOW, &t);
    }
    ::close(slave);
    if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) return failed("pipe");
    // Where the scenario gave a terminal its rate, it listens there; the options have the
    // last word.
    for (char a : line_.addresses()) {
        line_.inspect(a, [&](const Terminal& term) {
            if (term.baud <= 0) return;
            LineRate r = options_.rate;
            r.baud = term.baud;
            if (term.stopBits > 0) r.stopBits = term.stopBits;
            std::lock_guard lock(ratesMutex_);
            rates_[a] = r;
        });
    }
    {
        std::lock_guard lock(ratesMutex_);
        for (const auto& [a, r] : options_.terminalRates) rates_[a] = r;
    }
    const Faults f = line_.faults();
    options_.modemOptions.busyNumbers.insert(f.busyNumbers.begin(), f.busyNumbers.end());
    options_.modemOptions.unansweredNumbers.insert(f.unansweredNumbers.begin(), f.unansweredNumbers.end());
    stopping_ = false;
    thread_ = std::thread([this] { serve(); });
    return true;
}

void PtyFront::stop() {
    if (thread_.joinable()) {
        stopping_ = true;
        const char b = 1;
        [[maybe_unused]] ssize_t w = ::write(wake_[1], &b, 1);
        thread_.join();
    }
    if (master_ >= 0) ::close(master_);
    for (int& fd : wake_)
        if (fd >= 0) ::close(fd), fd = -1;
    master_ = -1;
}

// What the front keeps while one PC has the port open.
// What the front keeps while one PC has the port open, and the steps of serving it: read what
// the PC sent, decode it for the modem or the terminals, and reply at the line's rate.
struct PtyFront::Session {
    Session(PtyFront& front, Clock::time_point now);

    // How long to sleep: the next character due, held answers, modem timers, the ring.
    int sleepMs(Clock::time_point now) const;
    // The rate the PC's port is set to now, noted when it changed.
    LineRate followPcRate();
    // Read step: the PC's bytes into in; false when the PC has closed the port.
    bool read(short revents, uint8_t* in, size_t room, size_t& got);
    // The PC's bytes take their wire time too: each arrives once its last bit has, as a UART
    // hands it over. Read bytes wait here until then.
    void arrive(const uint8_t* data, size_t size, const LineRate& rate, Clock::time_point t);
    void takeArrived(Clock::time_point now);
    // Decode step: bytes from the PC to the modem or, as frames, to the terminals that hear them.
    void fromPc(const uint8_t* data, size_t size, Clock::time_point t);
    // Reply step: the modem's texts and the terminals' answers queued, then what is due written.
    void reply(Clock::time_point t);
    void writeDue(const LineRate& rate);
    // The PC closed the port: a modem sees its DTR drop.
    void closed();

    PtyFront& front;
    std::unique_ptr<Endpoint> endpoint;
    link::FrameDecoder decoder;
    std::unique_ptr<ModemFront> modem;
    uint64_t calls = 0;
    bool deaf = false;                    // the line was cut: nothing more until the port reopens
    Bytes toPc;                           // waiting to go out at the line's rate
    size_t sent = 0;
    Clock::time_point lineFreeAt {};      // when the last character written has left the wire
    Bytes fromPcWire;                     // the PC's bytes still on the wire
    std::deque<std::pair<size_t, Clock::time_point>> fromPcDue;  // how many of them arrive when
    Clock::time_point pcWireFreeAt {};    // when the PC's last byte so far has arrived
    std::optional<Clock::time_point> ringAt;
    std::map<char, Bytes> packets;        // parameter packets last seen per terminal
    LineRate pcRate;

private:
    LineRate portRate() const;
    void toLine(const uint8_t* data, size_t size, Clock::time_point now);
    void followPacket(char a);
    void queueForPc(const Bytes& out, Clock::time_point now);
    void modemStep(Clock::time_point t);
    void lineStep(Clock::time_point t);
    Bytes out_, lineBytes_;
};

PtyFront::Session::Session(PtyFront& f, Clock::time_point now) : front(f) {
    pcRate = portRate();
    for (char a : front.line_.addresses())
        front.line_.inspect(a, [&](const Terminal& t) { packets[a] = t.parameterPacket; });
    if (front.options_.modem) {
        modem = std::make_unique<ModemFront>(front.options_.modemOptions);
        modem->setLog(front.options_.log);
        if (front.options_.ringAfterMs > 0) ringAt = now + std::chrono::milliseconds(front.options_.ringAfterMs);
    } else {
        endpoint = std::make_unique<Endpoint>(front.line_);
    }
    front.say("serial: the PC opened " + front.slavePath_ + " at " + pcRate.text());
}

LineRate PtyFront::Session::portRate() const {
    LineRate r;
    struct termios t {};
    if (::tcgetattr(front.master_, &t) != 0) return r;
    r.baud = baudOfSpeed(::cfgetospeed(&t));
    r.stopBits = (t.c_cflag & CSTOPB) ? 2 : 1;
    r.parity = !(t.c_cflag & PARENB) ? 'N' : (t.c_cflag & PARODD) ? 'O' : 'E';
    if ((t.c_cflag & CSIZE) != CS8) r.baud = 0;  // seven data bits hear nothing of ours
    return r;
}

int PtyFront::Session::sleepMs(Clock::time_point now) const {
    std::optional<Clock::time_point> wakeAt;
    auto take = [&](std::optional<Clock::time_point> t) { if (t && (!wakeAt || *t < wakeAt)) wakeAt = t; };
    if (sent < toPc.size()) take(lineFreeAt + wireTime(pcRate, chunkOf(pcRate, toPc.size() - sent)));
    if (!fromPcDue.empty()) take(fromPcDue.front().second);
    if (endpoint) take(endpoint->nextDue());
    if (modem) take(modem->nextEvent());
    take(ringAt);
    if (!wakeAt) return 200;
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(*wakeAt - now).count();
    return us <= 0 ? 0 : int(std::min<long long>((us + 999) / 1000, 200));
}

LineRate PtyFront::Session::followPcRate() {
    const LineRate rate = portRate();
    if (!(rate == pcRate)) {
        front.say("serial: the PC set " + rate.text());
        pcRate = rate;
    }
    if (modem) modem->setDteRate(rate.baud);
    return rate;
}

bool PtyFront::Session::read(short revents, uint8_t* in, size_t room, size_t& got) {
    got = 0;
    bool gone = (revents & POLLHUP) && !(revents & POLLIN);
    if (revents & POLLIN) {
        const ssize_t n = ::read(front.master_, in, room);
        if (n > 0) front.bytesFromPc_ += uint64_t(n);
        if (n < 0 && errno == EIO) {
            gone = true;  // the PC closed the port
        } else if (n > 0 && !deaf) {
            got = size_t(n);
        }
    }
    return !gone;
}

void PtyFront::Session::arrive(const uint8_t* data, size_t size, const LineRate& rate, Clock::time_point t) {
    if (pcWireFreeAt < t) pcWireFreeAt = t;
    // In pieces of a UART's few characters, so that a long request is not held back whole.
    for (size_t at = 0; at < size;) {
        const size_t n = std::min(chunkOf(rate, size - at), size - at);
        pcWireFreeAt += wireTime(rate, n);
        fromPcDue.emplace_back(n, pcWireFreeAt);
        at += n;
    }
    fromPcWire.insert(fromPcWire.end(), data, data + size);
}

void PtyFront::Session::takeArrived(Clock::time_point now) {
    size_t n = 0;
    Clock::time_point last {};
    while (!fromPcDue.empty() && fromPcDue.front().second <= now) {
        n += fromPcDue.front().first;
        last = fromPcDue.front().second;
        fromPcDue.pop_front();
    }
    if (n == 0) return;
    const Bytes arrived(fromPcWire.begin(), fromPcWire.begin() + long(n));
    fromPcWire.erase(fromPcWire.begin(), fromPcWire.begin() + long(n));
    fromPc(arrived.data(), arrived.size(), last);
}

void PtyFront::Session::fromPc(const uint8_t* data, size_t size, Clock::time_point t) {
    if (!modem) {
        toLine(data, size, t);
        return;
    }
    out_.clear();
    lineBytes_.clear();
    modem->fromPc(data, size, t, out_, lineBytes_);
    queueForPc(out_, t);
    if (!lineBytes_.empty()) toLine(lineBytes_.data(), lineBytes_.size(), t);
}

void PtyFront::Session::toLine(const uint8_t* data, size_t size, Clock::time_point now) {
    if (!endpoint) return;
    if (modem) {
        // Behind a modem the terminals hear the far modem, which speaks their rate.
        endpoint->received(data, size, now);
        return;
    }
    decoder.feedAll(data, size, [&](const link::Frame& f) {
        const LineRate mine = front.terminalRate(char(f.address));
        // A pseudo-terminal keeps no parity: rate and stop bits decide.
        if (mine.baud != pcRate.baud || mine.stopBits != pcRate.stopBits) {
            ++front.notHeard_;
            front.say(std::string("serial: ") + char(f.address) + " listens at " + mine.text() +
                      ", the PC sends at " + pcRate.text() + ": not heard");
            return;
        }
        uint8_t wire[link::kMaxFrame];
        const size_t n = link::encodeFrame(f, wire);
        endpoint->received(wire, n, now);
        followPacket(char(f.address));
    });
}

// After a request reached a terminal: a parameter packet it took moves it to that rate.
void PtyFront::Session::followPacket(char a) {
    Bytes now;
    if (!front.line_.inspect(a, [&](const Terminal& t) { now = t.parameterPacket; })) return;
    Bytes& seen = packets[a];
    if (now == seen) return;
    seen = now;
    if (now.size() < 4) return;
    LineRate r;
    r.baud = baudOfCode(now[0]);
    r.stopBits = now[1] == '2' ? 2 : 1;
    r.parity = (now[3] == 'O' || now[3] == 'E') ? char(now[3]) : 'N';
    if (r.baud == 0) return;
    front.setTerminalRate(a, r);
    front.say(std::string("serial: ") + a + " now listens at " + r.text());
}

void PtyFront::Session::queueForPc(const Bytes& out, Clock::time_point now) {
    if (out.empty()) return;
    if (sent >= toPc.size()) {
        toPc.clear();
        sent = 0;
        if (lineFreeAt < now) lineFreeAt = now;
    }
    toPc.insert(toPc.end(), out.begin(), out.end());
}

void PtyFront::Session::reply(Clock::time_point t) {
    if (modem) modemStep(t);
    if (endpoint) lineStep(t);
}

void PtyFront::Session::modemStep(Clock::time_point t) {
    if (front.ringRequested_.exchange(false) || (ringAt && t >= *ringAt)) {
        ringAt.reset();
        modem->incomingCall(t);
    }
    out_.clear();
    lineBytes_.clear();
    modem->poll(t, out_, lineBytes_);
    queueForPc(out_, t);
    // Each call put through is a session of its own with the line.
    if (modem->calls() != calls) {
        calls = modem->calls();
        endpoint = std::make_unique<Endpoint>(front.line_);
    }
    if (!modem->callUp()) endpoint.reset();
    if (!lineBytes_.empty()) toLine(lineBytes_.data(), lineBytes_.size(), t);
}

void PtyFront::Session::lineStep(Clock::time_point t) {
    out_.clear();
    endpoint->takeOutput(out_, t);
    if (!modem || modem->online()) queueForPc(out_, t);
    if (!endpoint->cut()) return;
    endpoint.reset();
    if (modem) {
        out_.clear();
        modem->lineCut(out_);
        queueForPc(out_, t);
    } else {
        deaf = true;
        front.say("serial: line cut");
    }
}

// Characters leave one character time apart; each is handed over once it has fully arrived,
// as a UART would.
void PtyFront::Session::writeDue(const LineRate& rate) {
    while (sent < toPc.size()) {
        const size_t chunk = chunkOf(rate, toPc.size() - sent);
        const auto due = lineFreeAt + wireTime(rate, chunk);
        if (Clock::now() < due) break;
        const ssize_t n = ::write(front.master_, toPc.data() + sent, chunk);
        if (n <= 0) break;
        sent += size_t(n);
        lineFreeAt = due - wireTime(rate, chunk - size_t(n));
        front.bytesToPc_ += uint64_t(n);
    }
    if (rate.baud == 0) sent = toPc.size();  // a rate no UART speaks: the bytes are lost
}

void PtyFront::Session::closed() {
    if (modem) modem->dtrDropped();
}

bool PtyFront::pcHoldsPort() {
    pollfd w {wake_[0], POLLIN, 0};
    ::poll(&w, 1, 20);
    drainWake();
    pollfd m {master_, POLLIN, 0};
    ::poll(&m, 1, 0);
    return !(m.revents & POLLHUP);
}

void PtyFront::drainWake() {
    uint8_t buf[4096];
    while (::read(wake_[0], buf, sizeof buf) > 0) {}
}

void PtyFront::serve() {
    uint8_t in[4096];
    std::unique_ptr<Session> s;
    while (!stopping_) {
        if (!s) {
            if (pcHoldsPort()) s = std::make_unique<Session>(*this, Clock::now());
            continue;
        }
        pollfd fds[2] = {{wake_[0], POLLIN, 0}, {master_, POLLIN, 0}};
        ::poll(fds, 2, s->sleepMs(Clock::now()));
        if (fds[0].revents & POLLIN) drainWake();
        if (stopping_) break;

        const auto t = Clock::now();
        const LineRate rate = s->followPcRate();
        size_t got = 0;
        if (!s->read(fds[1].revents, in, sizeof in, got)) {
            s->closed();
            s.reset();
            say("serial: the PC closed " + slavePath_);
            continue;
        }
        if (got) s->arrive(in, got, rate, t);
        s->takeArrived(Clock::now());
        s->reply(t);
        s->writeDue(rate);
    }
    s.reset();
}

}  // namespace tarvex::sim
