/*
 * Separates a telnet byte stream into line data and commands, and builds the commands that go the
 * other way. Reader::feed runs a state machine over the incoming bytes and hands finished commands
 * to negotiate or subnegotiation. Answers are only appended to the reply buffer, so the caller has
 * to send them.
 */
#include "telnet.h"

namespace tarvex::link::telnet {

void appendEscaped(Bytes& out, const uint8_t* data, size_t size) {
    for (size_t i = 0; i < size; ++i) {
        out.push_back(data[i]);
        if (data[i] == kIac) out.push_back(kIac);
    }
}

Bytes comPortCommand(uint8_t command, uint32_t value, size_t valueBytes) {
    Bytes out{kIac, kSb, kOptComPort, command};
    uint8_t v[4];
    for (size_t i = 0; i < valueBytes && i < 4; ++i) v[i] = uint8_t(value >> (8 * (valueBytes - 1 - i)));
    // A value byte of 255 must be doubled too, or the server would take it for the start of the
    // closing IAC SE. For 9600 in four bytes the value goes out as 00 00 25 80.
    appendEscaped(out, v, valueBytes < 4 ? valueBytes : 4);
    out.push_back(kIac);
    out.push_back(kSe);
    return out;
}

Bytes negotiation(uint8_t verb, uint8_t option) { return {kIac, verb, option}; }

// Sends nothing itself: with the flag already set, negotiate stays silent when the server agrees.
void Reader::offered(uint8_t verb, uint8_t option) {
    if (verb == kWill) will_[option] = true;
    if (verb == kDo) do_[option] = true;
}

// The state, the pending verb and the collected bytes live in the object, so a command cut between
// two calls resumes where it stopped.
void Reader::feed(const uint8_t* data, size_t size, Bytes& line, Bytes& reply) {
    for (size_t i = 0; i < size; ++i) {
        const uint8_t b = data[i];
        switch (state_) {
            case State::Data:
                if (b == kIac) state_ = State::Iac;
                else line.push_back(b);
                break;
            case State::Iac:
                if (b == kIac) {
                    line.push_back(b);  // a doubled 0xFF is one byte of the line
                    state_ = State::Data;
                } else if (b == kWill || b == kWont || b == kDo || b == kDont) {
                    verb_ = b;
                    state_ = State::Verb;
                } else if (b == kSb) {
                    sub_.clear();
                    state_ = State::Sub;
                } else {
                    state_ = State::Data;  // NOP, GA, BREAK ...: nothing for the line
                }
                break;
            case State::Verb:
                negotiate(verb_, b, reply);
                state_ = State::Data;
                break;
            case State::Sub:
                if (b == kIac) state_ = State::SubIac;
                else sub_.push_back(b);
                break;
            case State::SubIac:
                if (b == kIac) {
                    sub_.push_back(b);
                    state_ = State::Sub;
                } else {
                    // Only IAC SE completes the block; after any other byte the collected bytes go
                    // unused.
                    if (b == kSe) subnegotiation();
                    state_ = State::Data;
                }
                break;
        }
    }
}

// We do binary, suppress-go-ahead and the com-port option ourselves, and want the server to do
// the first two; anything else is refused.
void Reader::negotiate(uint8_t verb, uint8_t option, Bytes& reply) {
    const bool ours = option == kOptBinary || option == kOptSuppressGoAhead || option == kOptComPort;
    const bool theirs = option == kOptBinary || option == kOptSuppressGoAhead;
    auto send = [&](uint8_t v) {
        const Bytes b = negotiation(v, option);
        reply.insert(reply.end(), b.begin(), b.end());
    };
    switch (verb) {
        case kDo:
            if (!ours) send(kWont);
            else if (!will_[option]) {
                // An answer goes out only when the flag changes, so a repeated DO gets no second
                // WILL and the two ends cannot answer each other forever.
                will_[option] = true;
                send(kWill);
            }
            break;
        case kWill:
            if (!theirs) {
                send(kDont);  // the server answers with WONT, which needs no answer
            } else if (!do_[option]) {
                do_[option] = true;
                send(kDo);
            }
            break;
        case kDont:
            // A DONT for an option that is already off changes nothing and gets no answer.
            if (will_[option]) {
                will_[option] = false;
                send(kWont);
            }
            break;
        case kWont:
            if (do_[option]) {
                do_[option] = false;
                send(kDont);
            }
            break;
        default: break;
    }
}

void Reader::subnegotiation() {
    // Server codes start above the offset: 101 reports on command 1, while 100 and below are
    // ignored.
    if (sub_.size() < 2 || sub_[0] != kOptComPort || sub_[1] <= kServerOffset) return;
    const uint8_t command = uint8_t(sub_[1] - kServerOffset);
    // Keeps the index inside the two tables of kCommands entries.
    if (command >= kCommands) return;
    uint32_t v = 0;
    // Takes at most four value bytes, most significant first: 00 00 25 80 gives 9600, and no value
    // bytes give 0.
    for (size_t i = 2; i < sub_.size() && i < 6; ++i) v = (v << 8) | sub_[i];
    values_[command] = v;
    // The count rises even when the value is unchanged, so a caller can tell a fresh report from
    // an old one.
    ++counts_[command];
}

}  // namespace tarvex::link::telnet
