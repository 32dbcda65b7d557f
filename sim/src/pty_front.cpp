#include "tarvex/sim/pty_front.h"

#include "codec.h"

#include <algorithm>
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
struct PtyFront::Session {
    std::unique_ptr<Endpoint> endpoint;
    link::FrameDecoder decoder;
    std::unique_ptr<ModemFront> modem;
    uint64_t calls = 0;
    bool deaf = false;                    // the line was cut: nothing more until the port reopens
    Bytes toPc;                           // waiting to go out at the line's rate
    size_t sent = 0;
    Clock::time_point lineFreeAt {};      // when the last character written has left the wire
    std::optional<Clock::time_point> ringAt;
    std::map<char, Bytes> packets;        // parameter packets last seen per terminal
    LineRate pcRate;
};

void PtyFront::serve() {
    uint8_t buf[4096];
    bool present = false;
    std::unique_ptr<Session> s;

    auto pcRate = [&]() {
        LineRate r;
        struct termios t {};
        if (::tcgetattr(master_, &t) != 0) return r;
        r.baud = baudOfSpeed(::cfgetospeed(&t));
        r.stopBits = (t.c_cflag & CSTOPB) ? 2 : 1;
        r.parity = !(t.c_cflag & PARENB) ? 'N' : (t.c_cflag & PARODD) ? 'O' : 'E';
        if ((t.c_cflag & CSIZE) != CS8) r.baud = 0;  // seven data bits hear nothing of ours
        return r;
    };

    auto opened = [&](Clock::time_point now) {
        s = std::make_unique<Session>();
        s->pcRate = pcRate();
        for (char a : line_.addresses())
            line_.inspect(a, [&](const Terminal& t) { s->packets[a] = t.parameterPacket; });
        if (options_.modem) {
            s->modem = std::make_unique<ModemFront>(options_.modemOptions);
            s->modem->setLog(options_.log);
            if (options_.ringAfterMs > 0) s->ringAt = now + std::chrono::milliseconds(options_.ringAfterMs);
        } else {
            s->endpoint = std::make_unique<Endpoint>(line_);
        }
        say("serial: the PC opened " + slavePath_ + " at " + s->pcRate.text());
    };

    auto closed = [&] {
        if (s && s->modem) s->modem->dtrDropped();
        s.reset();
        say("serial: the PC closed " + slavePath_);
    };

    // After a request reached a terminal: a parameter packet it took moves it to that rate.
    auto followPacket = [&](char a) {
        Bytes now;
        if (!line_.inspect(a, [&](const Terminal& t) { now = t.parameterPacket; })) return;
        Bytes& seen = s->packets[a];
        if (now == seen) return;
        seen = now;
        if (now.size() < 4) return;
        LineRate r;
        r.baud = baudOfCode(now[0]);
        r.stopBits = now[1] == '2' ? 2 : 1;
        r.parity = (now[3] == 'O' || now[3] == 'E') ? char(now[3]) : 'N';
        if (r.baud == 0) return;
        setTerminalRate(a, r);
        say(std::string("serial: ") + a + " now listens at " + r.text());
    };

    auto toLine = [&](const uint8_t* data, size_t size, Clock::time_point now) {
        if (!s->endpoint) return;
        if (s->modem) {
            // Behind a modem the terminals hear the far modem, which speaks their rate.
            s->endpoint->received(data, size, now);
            return;
        }
        s->decoder.feedAll(data, size, [&](const link::Frame& f) {
            const LineRate mine = terminalRate(char(f.address));
            // A pseudo-terminal keeps no parity: rate and stop bits decide.
            if (mine.baud != s->pcRate.baud || mine.stopBits != s->pcRate.stopBits) {
                ++notHeard_;
                say(std::string("serial: ") + char(f.address) + " listens at " + mine.text() +
                    ", the PC sends at " + s->pcRate.text() + ": not heard");
                return;
            }
            uint8_t wire[link::kMaxFrame];
            const size_t n = link::encodeFrame(f, wire);
            s->endpoint->received(wire, n, now);
            followPacket(char(f.address));
        });
    };

    auto queueForPc = [&](const Bytes& out, Clock::time_point now) {
        if (out.empty()) return;
        if (s->sent >= s->toPc.size()) {
            s->toPc.clear();
            s->sent = 0;
            if (s->lineFreeAt < now) s->lineFreeAt = now;
        }
        s->toPc.insert(s->toPc.end(), out.begin(), out.end());
    };

    Bytes out, lineBytes;
    while (!stopping_) {
        const auto now = Clock::now();
        if (!present) {
            pollfd w {wake_[0], POLLIN, 0};
            ::poll(&w, 1, 20);
            while (::read(wake_[0], buf, sizeof buf) > 0) {}
            pollfd m {master_, POLLIN, 0};
            ::poll(&m, 1, 0);
            if (m.revents & POLLHUP) continue;
            present = true;
            opened(Clock::now());
            continue;
        }

        // How long to sleep: the next character due, held answers, modem timers, the ring.
        std::optional<Clock::time_point> wakeAt;
        auto take = [&](std::optional<Clock::time_point> t) { if (t && (!wakeAt || *t < wakeAt)) wakeAt = t; };
        if (s->sent < s->toPc.size()) take(s->lineFreeAt + wireTime(s->pcRate, chunkOf(s->pcRate, s->toPc.size() - s->sent)));
        if (s->endpoint) take(s->endpoint->nextDue());
        if (s->modem) take(s->modem->nextEvent());
        take(s->ringAt);
        int timeout = 200;
        if (wakeAt) {
            const auto us = std::chrono::duration_cast<std::chrono::microseconds>(*wakeAt - now).count();
            timeout = us <= 0 ? 0 : int(std::min<long long>((us + 999) / 1000, 200));
        }
        pollfd fds[2] = {{wake_[0], POLLIN, 0}, {master_, POLLIN, 0}};
        ::poll(fds, 2, timeout);
        if (fds[0].revents & POLLIN) while (::read(wake_[0], buf, sizeof buf) > 0) {}
        if (stopping_) break;

        const auto t = Clock::now();
        const LineRate rate = pcRate();
        if (!(rate == s->pcRate)) {
            say("serial: the PC set " + rate.text());
            s->pcRate = rate;
        }
        if (s->modem) s->modem->setDteRate(rate.baud);

        bool gone = (fds[1].revents & POLLHUP) && !(fds[1].revents & POLLIN);
        if (fds[1].revents & POLLIN) {
            const ssize_t n = ::read(master_, buf, sizeof buf);
            if (n < 0 && errno == EIO) {
                gone = true;  // the PC closed the port
            } else if (n > 0 && !s->deaf) {
                if (s->modem) {
                    out.clear();
                    lineBytes.clear();
                    s->modem->fromPc(buf, size_t(n), t, out, lineBytes);
                    queueForPc(out, t);
                    if (!lineBytes.empty()) toLine(lineBytes.data(), lineBytes.size(), t);
                } else {
                    toLine(buf, size_t(n), t);
                }
            }
        }
        if (gone) {
            present = false;
            closed();
            continue;
        }

        if (s->modem) {
            if (ringRequested_.exchange(false) || (s->ringAt && t >= *s->ringAt)) {
                s->ringAt.reset();
                s->modem->incomingCall(t);
            }
            out.clear();
            lineBytes.clear();
            s->modem->poll(t, out, lineBytes);
            queueForPc(out, t);
            // Each call put through is a session of its own with the line.
            if (s->modem->calls() != s->calls) {
                s->calls = s->modem->calls();
                s->endpoint = std::make_unique<Endpoint>(line_);
            }
            if (!s->modem->callUp()) s->endpoint.reset();
            if (!lineBytes.empty()) toLine(lineBytes.data(), lineBytes.size(), t);
        }
        if (s->endpoint) {
            out.clear();
            s->endpoint->takeOutput(out, t);
            if (!s->modem || s->modem->online()) queueForPc(out, t);
            if (s->endpoint->cut()) {
                s->endpoint.reset();
                if (s->modem) {
                    out.clear();
                    s->modem->lineCut(out);
                    queueForPc(out, t);
                } else {
                    s->deaf = true;
                    say("serial: line cut");
                }
            }
        }

        // Characters leave one character time apart; each is handed over once it has fully
        // arrived, as a UART would.
        while (s->sent < s->toPc.size()) {
            const size_t chunk = chunkOf(rate, s->toPc.size() - s->sent);
            const auto due = s->lineFreeAt + wireTime(rate, chunk);
            if (Clock::now() < due) break;
            const ssize_t n = ::write(master_, s->toPc.data() + s->sent, chunk);
            if (n <= 0) break;
            s->sent += size_t(n);
            s->lineFreeAt = due - wireTime(rate, chunk - size_t(n));
            bytesToPc_ += uint64_t(n);
        }
        if (rate.baud == 0) s->sent = s->toPc.size();  // a rate no UART speaks: the bytes are lost
    }
    s.reset();
}

}  // namespace tarvex::sim
