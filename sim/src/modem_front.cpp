/*
 * Plays a modem driven by AT commands between a PC and the line. fromPc takes the PC's bytes: in
 * command state they build a line for execute, and online they pass to toLine, with possible
 * escape characters held back. Whatever depends on time, such as a dial result, a ring or the end
 * of an escape, happens only in poll, and nextEvent tells the caller when poll is next needed.
 * state_ decides how each byte is read, and the S registers in regs_ steer both paths.
 */
#include "tarvex/sim/modem_front.h"

#include <cctype>
#include <cstdio>

namespace tarvex::sim {

namespace {

// The codes are the Result values, which result() sends as bare numbers when verbose_ is off, so
// texts and enum must stay in step.
const char* resultText(int code) {
    switch (code) {
    case 0: return "OK";
    case 1: return "CONNECT";
    case 2: return "RING";
    case 3: return "NO CARRIER";
    case 4: return "ERROR";
    case 6: return "NO DIALTONE";
    case 7: return "BUSY";
    case 8: return "NO ANSWER";
    default: return "ERROR";
    }
}

// The number as the exchange sees it: the digits (and * #) of a dial string.
std::string digitsOf(const std::string& dial) {
    std::string n;
    for (char c : dial)
        if (std::isdigit(static_cast<unsigned char>(c)) || c == '*' || c == '#') n += c;
    return n;
}

}  // namespace

ModemFront::ModemFront(Options options) : options_(std::move(options)) { reset(); }

// Restores settings only; a call or a ring in progress is untouched. Zeroing the registers also
// turns automatic answering off, since poll answers only when S0 is above 0.
void ModemFront::reset() {
    echo_ = true;
    verbose_ = true;
    quiet_ = false;
    for (auto& r : regs_) r = 0;
    regs_[2] = '+';
    regs_[3] = '\r';
    regs_[4] = '\n';
    regs_[5] = 8;
    regs_[12] = 50;
}

void ModemFront::text(const std::string& s, Bytes& toPc) {
    const std::string framed = "\r\n" + s + "\r\n";
    toPc.insert(toPc.end(), framed.begin(), framed.end());
}

// Quiet mode suppresses every result, RING and CONNECT included. At a rate of 9600 a connection
// reads "CONNECT 9600" between line ends in verbose form, and "1" with a carriage return, without
// the rate, in numeric form.
void ModemFront::result(Result r, Bytes& toPc) {
    if (quiet_) return;
    const int code = static_cast<int>(r);
    if (verbose_) {
        std::string t = resultText(code);
        if (r == Result::Connect) t += " " + std::to_string(dteRate_);
        say("modem: " + t);
        text(t, toPc);
    } else {
        const std::string t = std::to_string(code) + "\r";
        toPc.insert(toPc.end(), t.begin(), t.end());
    }
}

void ModemFront::connect(Clock::time_point now, Bytes& toPc) {
    state_ = State::Online;
    ringing_ = false;
    // The count lets the owner tell a new call from a resumed one: ATO goes back online without
    // passing through here.
    ++calls_;
    lastByte_ = now;
    pluses_ = 0;
    result(Result::Connect, toPc);
}

void ModemFront::hangUp() {
    if (callUp()) say("modem: call ended");
    state_ = State::Command;
    pluses_ = 0;
}

void ModemFront::incomingCall(Clock::time_point now) {
    if (callUp() || state_ == State::Dialing) return;  // engaged
    say("modem: incoming call");
    ringing_ = true;
    rings_ = 0;
    nextRing_ = now;
}

void ModemFront::lineCut(Bytes& toPc) {
    if (!callUp()) return;
    hangUp();
    result(Result::NoCarrier, toPc);
}

void ModemFront::dtrDropped() {
    hangUp();
    ringing_ = false;
    command_.clear();
}

// Gives the earliest pending time, or nullopt when nothing is pending. A new timer in poll needs a
// matching take here, or a caller sleeping until this time would serve it late.
std::optional<ModemFront::Clock::time_point> ModemFront::nextEvent() const {
    std::optional<Clock::time_point> t;
    auto take = [&](Clock::time_point c) { if (!t || c < *t) t = c; };
    if (state_ == State::Dialing) take(dialDue_);
    if (ringing_) take(nextRing_);
    if (state_ == State::Online && pluses_ > 0) take(lastPlus_ + guardTime());
    return t;
}

void ModemFront::poll(Clock::time_point now, Bytes& toPc, Bytes& toLine) {
    if (state_ == State::Dialing && now >= dialDue_) {
        if (dialOutcome_ == Result::Connect) {
            // A dial string ending in ';' reports OK and returns to commands without counting a
            // call.
            if (dialStayInCommand_) {
                state_ = State::Command;
                result(Result::Ok, toPc);
            } else {
                connect(now, toPc);
            }
        } else {
            state_ = State::Command;
            result(dialOutcome_, toPc);
        }
    }
    if (ringing_ && now >= nextRing_) {
        ++rings_;
        regs_[1] = uint8_t(rings_);
        result(Result::Ring, toPc);
        // The RING has already gone out when S0 is checked: with S0 = 2 the call is answered right
        // after the second one. An S0 above maxRings never answers, because the caller gives up
        // first.
        if (regs_[0] > 0 && rings_ >= regs_[0]) {
            connect(now, toPc);
        } else if (rings_ >= options_.maxRings) {
            ringing_ = false;
            say("modem: the caller gave up");
        } else {
            // Counted from the planned time, not from now, so a late poll does not shift the later
            // rings.
            nextRing_ += options_.ringInterval;
        }
    }
    if (state_ == State::Online && pluses_ > 0 && pluses_ < 3 && now >= lastPlus_ + guardTime()) {
        for (int k = 0; k < pluses_; ++k) toLine.push_back(regs_[2]);  // too slow for an escape
        pluses_ = 0;
    }
    if (state_ == State::Online && pluses_ == 3 && now >= lastPlus_ + guardTime()) {
        // Three escape characters with the guard time before and after: back to commands,
        // the call stays up.
        pluses_ = 0;
        state_ = State::OnlineCommand;
        say("modem: escape");
        result(Result::Ok, toPc);
    }
}

void ModemFront::fromPc(const uint8_t* data, size_t size, Clock::time_point now, Bytes& toPc, Bytes& toLine) {
    for (size_t i = 0; i < size; ++i) {
        const uint8_t c = data[i];
        if (state_ == State::Online) {
            // Escape characters are held in pluses_ until it is clear whether they are data. The
            // first needs silence before it, the next two must follow quickly. After silence,
            // "+++x" in one block counts three, then x releases them and all four characters go to
            // the line.
            if (c == regs_[2] && ((pluses_ == 0 && now - lastByte_ >= guardTime()) ||
                                  (pluses_ > 0 && pluses_ < 3 && now - lastPlus_ < guardTime()))) {
                ++pluses_;
                lastPlus_ = now;
            } else {
                // Not an escape after all: the held characters were data.
                for (int k = 0; k < pluses_; ++k) toLine.push_back(regs_[2]);
                pluses_ = 0;
                if (c == regs_[2] && now - lastByte_ >= guardTime()) {
                    pluses_ = 1;  // silence enough before it: perhaps the start of an escape
                    lastPlus_ = now;
                } else {
                    toLine.push_back(c);
                }
            }
            lastByte_ = now;
            continue;
        }
        if (state_ == State::Dialing) {
            // Any key while dialling abandons the call.
            say("modem: dialling abandoned");
            // The byte that abandons the call is swallowed, neither echoed nor added to a command.
            // A line feed sent after the dial command's carriage return counts as such a byte too.
            state_ = State::Command;
            command_.clear();
            result(Result::NoCarrier, toPc);
            continue;
        }
        if (echo_) toPc.push_back(c);
        if (c == regs_[3]) {
            const std::string line = command_;
            command_.clear();
            execute(line, now, toPc);
        } else if (c == regs_[5] || c == 0x7F) {
            if (!command_.empty()) command_.pop_back();
        } else if (c >= 0x20) {
            // A command line starts at "AT"; whatever came before it is noise.
            const char u = char(std::toupper(c));
            // A second A keeps the first one waiting for its T, while another character starts the
            // search again: "AxAAT" ends up as "AT".
            if (command_.empty()) {
                if (u == 'A') command_ = char(c);
            } else if (command_.size() == 1) {
                if (u == 'T') command_ += char(c);
                else if (u != 'A') command_.clear();
            } else if (command_.size() < 80) {
                command_ += char(c);
            }
        }
    }
}

// Runs the commands of one line from left to right and sends a single result. An error stops the
// line but undoes nothing: "ATE0S200=1" turns echo off, then answers ERROR because register 200 is
// out of range. A bare "AT" skips the loop and gets OK.
void ModemFront::execute(const std::string& raw, Clock::time_point now, Bytes& toPc) {
    std::string line;
    for (char c : raw)
        if (c != ' ') line += char(std::toupper(static_cast<unsigned char>(c)));
    if (line.empty()) return;
    if (line.size() < 2 || line[0] != 'A' || line[1] != 'T') return;  // not for the modem
    say("modem: " + raw);
    size_t i = 2;
    // Reads the digits at i and moves past them, or returns dflt if there are none, so "E" means
    // "E0". Reading stops once v reaches 1000, which keeps it from overflowing.
    auto number = [&](int dflt) {
        if (i >= line.size() || !std::isdigit(static_cast<unsigned char>(line[i]))) return dflt;
        int v = 0;
        while (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i])) && v < 1000)
            v = v * 10 + (line[i++] - '0');
        return v;
    };
    while (i < line.size()) {
        const char cmd = line[i++];
        switch (cmd) {
        case 'E': echo_ = number(0) != 0; break;
        case 'V': verbose_ = number(0) != 0; break;
        case 'Q': quiet_ = number(0) != 0; break;
        // Accepted without effect, but the number must still be consumed, or its digit would be
        // taken for the next command and give ERROR.
        case 'X': case 'M': case 'L': case 'B': case 'W': case 'N': number(0); break;
        case 'I': {
            const int n = number(0);
            text(n == 0 ? "28800" : "Tarvex line modem", toPc);
            break;
        }
        case 'Z':
            hangUp();
            reset();
            number(0);
            break;
        case '&': {
            if (i >= line.size()) return result(Result::Error, toPc);
            const char f = line[i++];
            number(0);
            if (f == 'F') reset();
            break;
        }
        case 'S': {
            const int reg = number(-1);
            if (reg < 0 || reg >= 100 || i >= line.size()) return result(Result::Error, toPc);
            if (line[i] == '=') {
                ++i;
                const int v = number(0);
                // Checked before the cast to uint8_t, which would turn 256 into 0.
                if (v > 255) return result(Result::Error, toPc);
                regs_[reg] = uint8_t(v);
            } else if (line[i] == '?') {
                ++i;
                char b[8];
                std::snprintf(b, sizeof b, "%03d", regs_[reg]);
                text(b, toPc);
            } else {
                return result(Result::Error, toPc);
            }
            break;
        }
        case 'H':
            if (number(0) == 0) hangUp();
            break;
        case 'O':
            number(0);
            if (state_ != State::OnlineCommand) return result(Result::NoCarrier, toPc);
            state_ = State::Online;
            lastByte_ = now;
            return result(Result::Connect, toPc);
        case 'A':
            if (!ringing_) return result(Result::NoCarrier, toPc);
            return connect(now, toPc);
        // Takes the rest of the line, so later commands on it are not run. "T555-1234;" is looked
        // up as "5551234", so the number lists must hold the number in that form. No result is
        // sent once dialling starts: poll reports dialOutcome_ when dialDue_ is reached.
        case 'D': {
            if (callUp()) return result(Result::Error, toPc);
            const std::string dial = line.substr(i);
            const std::string n = digitsOf(dial);
            dialStayInCommand_ = !dial.empty() && dial.back() == ';';
            if (n.empty()) return result(Result::NoCarrier, toPc);
            say("modem: dialling " + n);
            ringing_ = false;
            state_ = State::Dialing;
            if (options_.busyNumbers.count(n)) {
                dialOutcome_ = Result::Busy;
                dialDue_ = now + options_.dialTime;
            } else if (options_.unansweredNumbers.count(n)) {
                dialOutcome_ = Result::NoCarrier;
                dialDue_ = now + options_.unansweredTime;
            } else {
                dialOutcome_ = Result::Connect;
                dialDue_ = now + options_.dialTime;
            }
            return;
        }
        default:
            return result(Result::Error, toPc);
        }
    }
    result(Result::Ok, toPc);
}

}  // namespace tarvex::sim
