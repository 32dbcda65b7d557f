#include "behaviour.h"

#include "request_handlers.h"

#include "core/terminal_params.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace tarvex::sim {

using link::Frame;
namespace req = link::req;

namespace handlers {
namespace {

bool settingsValid(Model m, const Frame& f) {
    const uint8_t* b = f.data();
    auto in = [](uint8_t c, const char* set) { return c && std::strchr(set, c) != nullptr; };
    switch (m) {
    case Model::KV410:
        return f.length == 8 && b[0] == 'A' && b[1] == 'B' && b[2] == 'N' && b[3] == 'N' && b[4] >= '0' &&
               b[4] <= '7' && b[5] == 'N' && b[6] == '0' && b[7] == '0';
    case Model::KV450:
        return f.length == 6 && in(b[0], "NF") && in(b[1], "BD") && b[2] == 'N' && b[3] == 'N' &&
               in(b[4], "NKP") && in(b[5], "059");
    case Model::KV480:
        return f.length == 6 && in(b[0], "APMD") && in(b[1], "BMD") && b[2] == 'N' && b[3] == 'N' &&
               in(b[4], "NKP") && in(b[5], "059");
    default:
        return false;
    }
}

uint8_t modelMessage(Terminal& t, const Frame& f) {
    const uint8_t* b = f.data();
    switch (t.model()) {
    case Model::KV410: {
        // Record structure: "?", delimiters, field count + 64, 10 bytes per field.
        if (f.length < 14 || b[0] != '?') return NAK;
        const int n = b[3] - 64;
        if (n < 1 || n > 16 || f.length != 10 * n + 4) return NAK;
        t.recordStructure.assign(b + 1, b + f.length);
        return ACK;
    }
    case Model::KV450:
        if (f.length == 1 && b[0] == 'F') {
            t.upsOff = true;
            return ACK;
        }
        return NAK;
    case Model::KV480:
        return NAK;
    case Model::HN700:
    case Model::HN800: {
        // Function key: "F", key digit, "0" + text length, 15 text bytes.
        if (f.length != 18 || b[0] != 'F' || b[1] < '1' || b[1] > '4') return NAK;
        const int n = b[2] - '0';
        if (n < 0 || n > 15) return NAK;
        t.functionKeys[size_t(b[1] - '1')] = std::string(reinterpret_cast<const char*>(b + 3), size_t(n));
        return YES;
    }
    }
    return NAK;
}

// ---- the line's own requests

// The epoch a PC names after the id of its last record (a 6-byte payload; 0 while it knows none).
// A PC of the older kind names none, and to a terminal that tells no epoch every PC counts as one
// of the older kind: both take the terminal's own.
uint32_t namedEpoch(const Terminal& t, const Frame& rq) {
    return rq.length == link::kPollWithEpoch && t.tellsEpoch ? rq.u32(2) : t.queueEpoch;
}

bool ofAnotherCount(const Terminal& t, uint32_t epoch) { return epoch != 0 && epoch != t.queueEpoch; }

// The acknowledgement a poll or an ACK carries: the PC names the last record it has, and that one
// and all before it leave now (if this terminal sent them); an id of another count means nothing.
void takeAcknowledgement(Terminal& t, const Frame& rq) {
    if ((rq.length == 2 || rq.length == link::kPollWithEpoch) && !ofAnotherCount(t, namedEpoch(t, rq)))
        t.acknowledgeThrough(rq.u16(0));
}

bool acknowledge(Terminal& t, const Frame& rq, Frame&, Clock::time_point) {
    takeAcknowledgement(t, rq);
    if (!t.pendingPacket.empty()) {
        t.parameterPacket = t.pendingPacket;
        t.pendingPacket.clear();
    }
    return false;
}

bool reject(Terminal& t, const Frame&, Frame&, Clock::time_point) {
    t.pendingPacket.clear();
    return false;
}

bool bell(Terminal&, const Frame&, Frame& answer, Clock::time_point) {
    answer.code = OK;
    return true;
}

bool present(Terminal& t, const Frame& rq, Frame& answer, Clock::time_point) {
    const uint8_t* p = rq.data();
    if (rq.length == 1 && p[0] == uint8_t(t.address())) {
        answer.code = OK;
        answer.setPayload(p, 1);
    } else {
        answer.code = NAK;
    }
    return true;
}

bool version(Terminal& t, const Frame&, Frame& answer, Clock::time_point) {
    text(answer, OK, t.version);
    return true;
}

bool reset(Terminal& t, const Frame&, Frame& answer, Clock::time_point) {
    ++t.resets;
    releaseWritten(t);
    t.open = {};
    t.pendingPacket.clear();
    answer.code = ACK;
    return true;
}

// ---- what the PC sets

bool setClock(Terminal& t, const Frame& rq, Frame& answer, Clock::time_point) {
    answer.code = t.setClock(payloadText(rq)) ? YES : NAK;
    return true;
}

bool parameters(Terminal& t, const Frame& rq, Frame& answer, Clock::time_point) {
    const uint8_t* p = rq.data();
    const bool longForm = core::TraitsOf(t.model()).longPacket;
    const size_t want = longForm ? core::kLongPacket : core::kShortPacket;
    if (rq.length != want || p[core::PacketLetterAt(longForm)] != uint8_t(t.address())) {
        answer.code = NAK;
        return true;
    }
    t.pendingPacket.assign(p, p + rq.length);
    answer.code = YES;
    return true;
}

bool settings(Terminal& t, const Frame& rq, Frame& answer, Clock::time_point) {
    const uint8_t* p = rq.data();
    if (settingsValid(t.model(), rq)) {
        t.settings.assign(p, p + rq.length);
        answer.code = YES;
    } else {
        answer.code = NAK;
    }
    return true;
}

bool message(Terminal& t, const Frame& rq, Frame& answer, Clock::time_point) {
    const uint8_t* p = rq.data();
    t.messages.emplace_back(p, p + rq.length);
    answer.code = t.messageAnswer ? *t.messageAnswer : modelMessage(t, rq);
    return true;
}

// ---- records

bool poll(Terminal& t, const Frame& rq, Frame& answer, Clock::time_point) {
    // A confused terminal draws its new epoch before it looks at the acknowledgement, which so
    // names another count and removes nothing.
    if (t.newEpochEveryAnswer && !t.records.empty()) t.drawNewEpoch();
    takeAcknowledgement(t, rq);
    const uint32_t pcEpoch = namedEpoch(t, rq);
    const bool otherCount = ofAnotherCount(t, pcEpoch);
    if (t.records.empty()) {
        answer.code = EOT;
        return true;
    }
    // As many records as the frame holds, oldest first: id, length, bytes each; in front of
    // them this terminal's epoch while the PC's is another. Only a PC that knows none yet
    // goes without it when the first record leaves no room.
    answer.code = OK;
    const size_t first = std::min(t.records.front().bytes.size(), link::kMaxRecord);
    const size_t entry = 3 + link::kEpochEntryLength;
    if (pcEpoch != t.queueEpoch && (otherCount || entry + 3 + first <= link::kMaxPayload)) {
        answer.appendU16(0);
        answer.append(&link::kEpochEntryLength, 1);
        answer.appendU32(t.queueEpoch);
    }
    size_t count = 0;
    for (Record& r : t.records) {
        const size_t n = std::min(r.bytes.size(), link::kMaxRecord);
        if (answer.length + 3 + n > link::kMaxPayload) break;
        if (t.pollBatch && count == t.pollBatch) break;
        answer.appendU16(r.id);
        const uint8_t len = uint8_t(n);
        answer.append(&len, 1);
        answer.append(r.bytes.data(), n);
        r.sent = true;
        ++count;
    }
    return true;
}

bool unknown(Terminal&, const Frame&, Frame& answer, Clock::time_point) {
    answer.code = ERROR_;
    return true;
}

// Every code the terminals know; any other is answered ERROR_.
constexpr std::array<Handler, 256> kHandlers = [] {
    std::array<Handler, 256> h{};
    h.fill(&unknown);
    h[req::Ack] = &acknowledge;
    h[req::Nak] = &reject;
    h[req::Bell] = &bell;
    h[req::Present] = &present;
    h[req::Version] = &version;
    h[req::Reset] = &reset;
    h[req::Find] = &find;
    h[req::Info] = &info;
    h[req::Erase] = &erase;
    h[req::Run] = &run;
    h[req::OpenWrite] = &openWrite;
    h[req::OpenRead] = &openRead;
    h[req::WriteBlock] = &writeBlock;
    h[req::ReadBlock] = &readBlock;
    h[req::Close] = &closeFile;
    h[req::Space] = &space;
    h[req::Clock] = &setClock;
    h[req::Parameters] = &parameters;
    h[req::Settings] = &settings;
    h[req::Poll] = &poll;
    h[req::Message] = &message;
    return h;
}();

}  // namespace
}  // namespace handlers

bool answerRequest(Terminal& t, const Frame& rq, Frame& answer, Clock::time_point now) {
    answer.code = handlers::ERROR_;
    answer.length = 0;
    return handlers::kHandlers[rq.code](t, rq, answer, now);
}

}  // namespace tarvex::sim
