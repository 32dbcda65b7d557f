/*
 * Sends command texts to a modem through a Transport and reads its answers line by line. command
 * works off older text, has sendParts write the new one, then calls collect until a final result
 * or the deadline. echo hands raw text to the caller instead, but passes its lines through
 * takeLine as well, so both ways keep the ring, rate and line state current. An unfinished line
 * stays in partial_ between calls, whichever way it was read.
 */
#include "modem.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <vector>

namespace tarvex::link {

namespace {

constexpr size_t kLongestLine = 255;

long long nowMs() {
    using namespace std::chrono;
    // The steady clock keeps deadlines right when the system time is changed.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::string upperTrimmed(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && s[b] == ' ') ++b;
    while (e > b && s[e - 1] == ' ') --e;
    std::string u = s.substr(b, e - b);
    // The cast matters because toupper is undefined for negative char values.
    for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return u;
}

void show(const TarvexDisplay* display, const std::string& text) {
    if (display && display->addLine) display->addLine(display->target, text.c_str());
}

bool endsWithEscape(const std::string& s) {
    return s.size() >= 3 && s.compare(s.size() - 3, 3, "+++") == 0;
}

}  // namespace

ModemResult parseModemLine(const std::string& line, int* rate) {
    const std::string u = upperTrimmed(line);
    if (rate) *rate = 0;
    if (u == "OK" || u == "0") return ModemResult::Ok;
    if (u == "RING" || u == "2") return ModemResult::Ring;
    if (u == "NO CARRIER" || u == "3") return ModemResult::NoCarrier;
    if (u == "ERROR" || u == "4") return ModemResult::Error;
    if (u == "NO DIALTONE" || u == "NO DIAL TONE" || u == "6") return ModemResult::NoDialtone;
    if (u == "BUSY" || u == "7") return ModemResult::Busy;
    if (u == "NO ANSWER" || u == "8") return ModemResult::NoAnswer;
    // The numeric form carries no rate, so *rate stays 0.
    if (u == "1") return ModemResult::Connect;
    // The character after the word is checked so that "CONNECTED" is no result, while "CONNECT
    // 9600/ARQ" gives 9600.
    if (u.rfind("CONNECT", 0) == 0 && (u.size() == 7 || u[7] == ' ' || u[7] == '/')) {
        if (rate) {
            size_t i = 7;
            while (i < u.size() && (u[i] == ' ' || u[i] == '/')) ++i;
            long v = 0;
            // Stopping once v reaches 100000000 limits it to nine digits, which fit a 32-bit long
            // and the int it is cast to.
            while (i < u.size() && std::isdigit(static_cast<unsigned char>(u[i])) && v < 100000000)
                v = v * 10 + (u[i++] - '0');
            *rate = static_cast<int>(v);
        }
        return ModemResult::Connect;
    }
    return ModemResult::None;
}

// RING can arrive at any moment, also while a command waits for its own answer, so it does not end
// the wait.
bool isFinalResult(ModemResult r) { return r != ModemResult::None && r != ModemResult::Ring; }

ModemResult Modem::takeLine(const std::string& text, const TarvexDisplay* display,
                            std::string* lastLine) {
    show(display, text);
    if (lastLine) *lastLine = text;
    int rate = 0;
    const ModemResult r = parseModemLine(text, &rate);
    switch (r) {
    case ModemResult::Ring: ringSeen_ = true; break;
    case ModemResult::Connect:
        // -1 marks a call that is up at an unknown rate; 0 would read as no call.
        connectRate_ = rate > 0 ? rate : -1;
        holdsLine_ = false;
        break;
    case ModemResult::NoCarrier: callEnded(); break;
    default: break;
    }
    return r;
}

ModemResult Modem::collect(Transport& line, int waitMs, const TarvexDisplay* display, bool counting,
                           std::string* lastLine) {
    const long long deadline = nowMs() + std::max(waitMs, 0);
    uint8_t buf[256];
    for (;;) {
        const long long left = deadline - nowMs();
        // With no time left the read is still made with a zero wait, so a waitMs of 0 picks up
        // what has already arrived.
        const long n = line.read(buf, sizeof buf, static_cast<int>(std::max(left, 0LL)));
        if (n < 0) return ModemResult::None;
        ModemResult final = ModemResult::None;
        for (long i = 0; i < n; ++i) {
            const char c = static_cast<char>(buf[i]);
            if (c == '\r' || c == '\n') {
                // A CR LF pair ends a line at the CR and leaves nothing for the LF, which is
                // skipped here.
                if (!partial_.empty()) {
                    const ModemResult r = takeLine(partial_, display, lastLine);
                    partial_.clear();
                    // The rest of the chunk is still worked through, so a later final result in it
                    // replaces this one.
                    if (counting && isFinalResult(r)) final = r;
                }
            } else if (static_cast<unsigned char>(c) >= 0x20 || c == '\t') {
                partial_ += c;
                // A text that reaches the limit without a line end is handled as a line, so
                // partial_ cannot grow without bound here. It updates the call state, but its
                // result is not returned.
                if (partial_.size() >= kLongestLine) {
                    takeLine(partial_, display, lastLine);
                    partial_.clear();
                }
            }
        }
        if (isFinalResult(final)) return final;
        if (n == 0 && nowMs() >= deadline) return ModemResult::None;
    }
}

// Splits the text at each "~": "+++~~ATH0" sends "+++" bare, pauses twice, then sends "ATH0" with
// a carriage return. Parts before the last one get no carriage return either. False means a write
// failed, and earlier parts may already have gone.
bool Modem::sendParts(Transport& line, const std::string& text, const TarvexDisplay* display) {
    // The carriage return goes with the last part, unless that part is the escape "+++", which
    // the modem only takes when nothing follows it within the guard time.
    size_t lastPart = std::string::npos;
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] != '~') lastPart = i;
    std::string part;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != '~') {
            part += text[i];
            // The last part goes out at its own last character, not at a "~" behind it, so the
            // test for the carriage return below recognises it.
            if (i != lastPart) continue;
        }
        if (!part.empty()) {
            show(display, part);
            std::string wire = part;
            if (i == lastPart && !endsWithEscape(part)) wire += '\r';
            if (!line.write(reinterpret_cast<const uint8_t*>(wire.data()), wire.size())) return false;
            part.clear();
        }
        // The pause is spent reading, so lines that arrive during it are shown and update the call
        // state.
        if (i < text.size() && text[i] == '~') collect(line, kPauseMs, display, false, nullptr);
    }
    return true;
}

ModemResult Modem::command(Transport& line, const std::string& text, int timeoutMs,
                           const TarvexDisplay* display, std::string* lastLine) {
    if (!line.isOpen()) return ModemResult::None;
    // Whatever the modem said before this command is shown, but answers nothing.
    if (!echoed_.empty()) {
        // This text was read by echo, so it is older than anything still on the line and has to go
        // through takeLine first.
        for (char c : echoed_) {
            if (c == '\r' || c == '\n') {
                if (!partial_.empty()) takeLine(partial_, display, lastLine);
                partial_.clear();
            } else if (static_cast<unsigned char>(c) >= 0x20) {
                partial_ += c;
            }
        }
        echoed_.clear();
    }
    collect(line, 0, display, false, lastLine);
    if (!sendParts(line, text, display)) return ModemResult::None;
    const long long deadline = nowMs() + std::max(timeoutMs, 0);
    for (;;) {
        const long long left = deadline - nowMs();
        if (left <= 0) return ModemResult::None;
        // Waiting in slices of at most 100 ms lets the loop notice a closed line long before a
        // long timeout ends.
        const ModemResult r = collect(line, static_cast<int>(std::min(left, 100LL)), display, true, lastLine);
        if (isFinalResult(r)) {
            // CONNECT has set a nonzero rate by now, so 0 means the modem answered with no call
            // up.
            if (connectRate_ == 0) holdsLine_ = true;
            return r;
        }
        if (!line.isOpen()) return ModemResult::None;
    }
}

bool Modem::send(Transport& line, const std::string& text, const TarvexDisplay* display) {
    if (!line.isOpen()) return false;
    holdsLine_ = false;
    return sendParts(line, text, display);
}

int Modem::echo(Transport& line, char* buffer, int size) {
    if (!buffer || size <= 0) return 0;
    // Terminated before the other checks, so the caller has a valid empty string even when the
    // answer is 0.
    buffer[0] = 0;
    if (size < 2 || !line.isOpen()) return 0;
    const size_t room = static_cast<size_t>(size - 1);
    if (echoed_.size() < room) {
        // A short wait for the first byte keeps a caller that asks in a loop from spinning;
        // then whatever follows straight on belongs to the same burst.
        uint8_t buf[256];
        int wait = echoed_.empty() ? 100 : 0;
        while (echoed_.size() < room) {
            // Reading no more than the room left keeps the stored text within what this call can
            // hand out.
            const long n = line.read(buf, std::min(sizeof buf, room - echoed_.size()), wait);
            if (n <= 0) break;
            echoed_.append(reinterpret_cast<const char*>(buf), static_cast<size_t>(n));
            wait = 20;
        }
    }
    if (echoed_.empty()) return 0;
    const size_t take = std::min(room, echoed_.size());
    std::string out = echoed_.substr(0, take);
    echoed_.erase(0, take);
    // NUL bytes would cut the caller's text short.
    out.erase(std::remove(out.begin(), out.end(), '\0'), out.end());
    std::memcpy(buffer, out.data(), out.size());
    buffer[out.size()] = 0;
    int answer = 1;
    for (char c : out) {
        if (c == '\r' || c == '\n') {
            if (partial_.empty()) continue;
            // ringSeen_ lasts between calls, so a RING handed out earlier still makes a later
            // CONNECT a picked-up call. It is cleared after that, and another CONNECT without a
            // new RING answers 1.
            const bool ringing = ringSeen_;
            if (takeLine(partial_, nullptr, nullptr) == ModemResult::Connect && ringing) {
                answer = 2;
                ringSeen_ = false;
            }
            partial_.clear();
        } else if (static_cast<unsigned char>(c) >= 0x20) {
            partial_ += c;
        }
    }
    return answer;
}

}  // namespace tarvex::link
