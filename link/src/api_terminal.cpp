// The terminal calls: each is one request and its answer (ACK and NAK are not answered).
// Every length that comes from the wire is checked against the caller's room before a byte is
// copied: TARVEX_LENGTH when it does not fit.
#include "call_guard.h"

#include <cstring>

using namespace tarvex::link;

namespace {

using File = TerminalState::File;

// A name or text argument as the request payload; a length beyond the frame is refused.
int withName(Session& s, TerminalState& t, char letter, uint8_t code, const char* name, uint8_t length,
             Frame& answer) {
    if (length && !name) return TARVEX_ERROR;
    t.pendingBlock = 0;
    t.recordPending = false;
    return s.exchange(letter, code, reinterpret_cast<const uint8_t*>(name), length, answer);
}

// Copies an answer text into a buffer of room bytes, zero-terminated when room allows.
int deliverText(const Frame& answer, int status, char* buffer, size_t room, uint8_t* length) {
    if (answer.length > room) return TARVEX_LENGTH;
    if (answer.length) std::memcpy(buffer, answer.data(), answer.length);
    if (answer.length < room) buffer[answer.length] = 0;
    *length = answer.length;
    return status;
}

int plain(TarvexContext* ctx, char letter, uint8_t code) {
    return terminalCall(ctx, letter, [&](Session& s, TerminalState& t) -> int {
        Frame answer;
        return withName(s, t, letter, code, nullptr, 0, answer);
    });
}

// Search state kept in the caller's TarvexSearch: the index of the next name to ask for.
constexpr uint8_t kSearchMagic = 0xF5;

int find(TarvexContext* ctx, char letter, TarvexSearch* search, char* name, uint8_t* length, bool first) {
    if (!search || !name || !length) return TARVEX_ERROR;
    return terminalCall(ctx, letter, [&](Session& s, TerminalState& t) -> int {
        if (first) {
            std::memset(search, 0, sizeof *search);
            search->state[0] = kSearchMagic;
            search->state[1] = uint8_t(letter);
        } else if (search->state[0] != kSearchMagic || search->state[1] != uint8_t(letter)) {
            return TARVEX_ERROR;
        }
        const uint16_t index = uint16_t(search->state[2] << 8 | search->state[3]);
        const uint8_t payload[2] = {uint8_t(index >> 8), uint8_t(index)};
        t.pendingBlock = 0;
        t.recordPending = false;
        Frame answer;
        const int r = s.exchange(letter, req::Find, payload, 2, answer);
        if (r == TARVEX_EOT) {
            *length = 0;
            name[0] = 0;
            return TARVEX_OK;
        }
        if (r != TARVEX_OK) return r;
        if (answer.length < 2 || answer.u16(0) != index) return TARVEX_ERROR;
        const size_t n = answer.length - 2u;
        std::memcpy(name, answer.data() + 2, n);
        name[n] = 0;  // room TARVEX_TEXT_ROOM holds 253 characters and the zero
        *length = uint8_t(n);
        const uint16_t next = uint16_t(index + 1);
        search->state[2] = uint8_t(next >> 8);
        search->state[3] = uint8_t(next);
        return TARVEX_OK;
    });
}

}  // namespace

extern "C" {

int TARVEX_CALL Tarvex_ACK(TarvexContext* ctx, char letter) {
    return terminalCall(ctx, letter, [&](Session& s, TerminalState& t) -> int {
        if (t.recordPending) {
            // The record is the caller's now. The terminal learns it with the next poll (or
            // before any other request): a run of records costs no ACK frames on the line.
            t.recordPending = false;
            t.ackedRecordId = t.pendingRecordId;
            t.ackToSend = true;
            t.ackHeard = false;
            ++t.next;
            return TARVEX_ACK;
        }
        // The caller has the block: the next one follows it.
        if (t.file == File::Reading) t.offset += t.pendingBlock;
        t.pendingBlock = 0;
        if (t.ackToSend) return s.acknowledgeRecords(addressIndex(uint8_t(letter)));
        return s.notify(letter, req::Ack, nullptr, 0);
    });
}

int TARVEX_CALL Tarvex_NAK(TarvexContext* ctx, char letter) {
    return terminalCall(ctx, letter, [&](Session& s, TerminalState& t) -> int {
        // A rejected record stays on the terminal and comes again, with the ones after it;
        // a rejected block too.
        if (t.recordPending) {
            t.batch.clear();
            t.next = 0;
        }
        t.recordPending = false;
        t.pendingBlock = 0;
        return s.notify(letter, req::Nak, nullptr, 0);
    });
}

int TARVEX_CALL Tarvex_ESC_A(TarvexContext* ctx, char letter) {
    return terminalCall(ctx, letter, [&](Session& s, TerminalState& t) -> int {
        Frame answer;
        const int r = withName(s, t, letter, req::Reset, nullptr, 0, answer);
        t.file = File::None;
        return r;
    });
}

int TARVEX_CALL Tarvex_BELL(TarvexContext* ctx, char letter) { return plain(ctx, letter, req::Bell); }

int TARVEX_CALL Tarvex_ESC_9(TarvexContext* ctx, char letter, char* buffer, uint8_t* length) {
    if (!buffer || !length) return TARVEX_ERROR;
    return terminalCall(ctx, letter, [&](Session& s, TerminalState& t) -> int {
        Frame answer;
        const int r = withName(s, t, letter, req::Present, buffer, *length, answer);
        if (r != TARVEX_OK) return r;
        // The room is what the caller sent: the letter comes back in its place.
        if (answer.length > *length) return TARVEX_LENGTH;
        if (answer.length) std::memcpy(buffer, answer.data(), answer.length);
        *length = answer.length;
        return r;
    });
}

int TARVEX_CALL Tarvex_GetVersion(TarvexContext* ctx, char letter, char* buffer, uint8_t* length) {
    if (!buffer || !length) return TARVEX_ERROR;
    return terminalCall(ctx, letter, [&](Session& s, TerminalState& t) -> int {
        Frame answer;
        const int r = withName(s, t, letter, req::Version, nullptr, 0, answer);
        if (r != TARVEX_OK) return r;
        return deliverText(answer, r, buffer, *length, length);
    });
}

int TARVEX_CALL Tarvex_FindFirst(TarvexContext* ctx, char letter, TarvexSearch* search, char* name, uint8_t* length) {
    return find(ctx, letter, search, name, length, true);
}

int TARVEX_CALL Tarvex_FindNext(TarvexContext* ctx, char letter, TarvexSearch* search, char* name, uint8_t* length) {
    return find(ctx, letter, search, name, length, false);
}

int TARVEX_CALL Tarvex_ESC_J(TarvexContext* ctx, char letter, char* nameThenInfo, uint8_t* length) {
    if (!nameThenInfo || !length) return TARVEX_ERROR;
    return terminalCall(ctx, letter, [&](Session& s, TerminalState& t) -> int {
        Frame answer;
        const int r = withName(s, t, letter, req::Info, nameThenInfo, *length, answer);
        if (r != TARVEX_YES && r != TARVEX_USE) return r;
        return deliverText(answer, r, nameThenInfo, TARVEX_TEXT_ROOM, length);
    });
}

int TARVEX_CALL Tarvex_ESC_E(TarvexContext* ctx, char letter, const char* name, uint8_t length) {
    return terminalCall(ctx, letter, [&](Session& s, TerminalState& t) -> int {
        Frame answer;
        return withName(s, t, letter, req::Erase, name, length, answer);
    });
}

int TARVEX_CALL Tarvex_ESC_X(TarvexContext* ctx, char letter, const char* name, uint8_t length) {
    return terminalCall(ctx, letter, [&](Session& s, TerminalState& t) -> int {
        Frame answer;
        return withName(s, t, letter, req::Run, name, length, answer);
    });
}

int TARVEX_CALL Tarvex_ESC_L(TarvexContext* ctx, char letter, const char* name, uint8_t length) {
    return terminalCall(ctx, letter, [&](Session& s, TerminalState& t) -> int {
        Frame answer;
        const int r = withName(s, t, letter, req::OpenWrite, name, length, answer);
        if (r == TARVEX_ACK) {
            t.file = File::Writing;
            t.offset = 0;
        }
        return r;
    });
}

int TARVEX_CALL Tarvex_ESC_U(TarvexContext* ctx, char letter, const char* name, uint8_t length) {
    return terminalCall(ctx, letter, [&](Session& s, TerminalState& t) -> int {
        Frame answer;
        const int r = withName(s, t, letter, req::OpenRead, name, length, answer);
        if (r == TARVEX_ACK || r == TARVEX_EOT) {
            t.file = File::Reading;
            t.offset = 0;
        }
        return r;
    });
}

int TARVEX_CALL Tarvex_ESC_Y(TarvexContext* ctx, char letter, uint8_t* block, uint8_t* length) {
    if (!block || !length) return TARVEX_ERROR;
    return terminalCall(ctx, letter, [&](Session& s, TerminalState& t) -> int {
        Frame request;
        Frame answer;
        request.appendU32(t.offset);
        t.recordPending = false;
        if (t.file == File::Writing) {
            t.pendingBlock = 0;
            if (!request.append(block, *length)) return TARVEX_LENGTH;
            const int r = s.exchange(letter, req::WriteBlock, request.data(), request.length, answer);
            // Taken: the terminal holds the bytes up to here, whatever else the caller does.
            if (r == TARVEX_ACK) t.offset += *length;
            return r;
        }
        if (t.file != File::Reading) return TARVEX_ERROR;
        t.pendingBlock = 0;
        const int r = s.exchange(letter, req::ReadBlock, request.data(), request.length, answer);
        if (r != TARVEX_OK && r != TARVEX_EOF) return r;
        // A block of another place in the file is no answer to this request.
        if (answer.length < 4 || answer.u32(0) != t.offset) return TARVEX_ERROR;
        const size_t n = answer.length - 4u;
        if (r == TARVEX_EOF && n != 0) return TARVEX_ERROR;
        std::memcpy(block, answer.data() + 4, n);  // room 255 holds the largest block
        *length = uint8_t(n);
        t.pendingBlock = uint32_t(n);
        return r;
    });
}

int TARVEX_CALL Tarvex_ESC_Z(TarvexContext* ctx, char letter) {
    return terminalCall(ctx, letter, [&](Session& s, TerminalState& t) -> int {
        Frame answer;
        const int r = withName(s, t, letter, req::Close, nullptr, 0, answer);
        if (r == TARVEX_ACK) t.file = File::None;
        return r;
    });
}

int TARVEX_CALL Tarvex_ESC_G(TarvexContext* ctx, char letter, char* buffer, uint8_t* length) {
    if (!buffer || !length) return TARVEX_ERROR;
    return terminalCall(ctx, letter, [&](Session& s, TerminalState& t) -> int {
        Frame answer;
        const int r = withName(s, t, letter, req::Space, nullptr, 0, answer);
        if (r != TARVEX_OK) return r;
        return deliverText(answer, r, buffer, *length, length);
    });
}

int TARVEX_CALL Tarvex_ESC_M(TarvexContext* ctx, char letter, const char* clock) {
    if (!clock) return TARVEX_ERROR;
    return terminalCall(ctx, letter, [&](Session& s, TerminalState& t) -> int {
        const size_t n = strnlen(clock, 32);
        if (n > 31) return TARVEX_LENGTH;
        Frame answer;
        return withName(s, t, letter, req::Clock, clock, uint8_t(n), answer);
    });
}

int TARVEX_CALL Tarvex_ESC_C(TarvexContext* ctx, char letter, const uint8_t* packet, uint8_t length) {
    return terminalCall(ctx, letter, [&](Session& s, TerminalState& t) -> int {
        Frame answer;
        return withName(s, t, letter, req::Parameters, reinterpret_cast<const char*>(packet), length, answer);
    });
}

int TARVEX_CALL Tarvex_ESC_V(TarvexContext* ctx, char letter, const uint8_t* record, uint8_t length) {
    return terminalCall(ctx, letter, [&](Session& s, TerminalState& t) -> int {
        Frame answer;
        return withName(s, t, letter, req::Settings, reinterpret_cast<const char*>(record), length, answer);
    });
}

namespace {

// Splits a poll answer into its records: id (2), length (1), bytes, as many as the frame holds;
// in front of them, an entry of id 0 may carry the terminal's queue epoch (epoch 0 when none),
// also alone.
bool splitRecords(const Frame& answer, std::vector<TerminalState::Record>& out, uint32_t& epoch) {
    out.clear();
    epoch = 0;
    size_t at = 0;
    while (at < answer.length) {
        if (answer.length - at < 3) return false;
        TerminalState::Record r;
        r.id = answer.u16(at);
        r.length = answer.payload[at + 2];
        at += 3;
        if (r.length > answer.length - at) return false;
        if (r.id == 0) {
            if (at != 3 || r.length != kEpochEntryLength) return false;
            epoch = answer.u32(at);
            at += r.length;
            continue;
        }
        std::memcpy(r.bytes.data(), answer.data() + at, r.length);
        at += r.length;
        out.push_back(r);
    }
    return !out.empty() || at > 0;
}

// Keeps the records of an answer that come after the last one acknowledged, each after the one
// before it: a record the terminal sends again (an old id, or an id twice in one answer) reaches
// the caller once.
void takeNewRecords(Session& s, TerminalState& t, const std::vector<TerminalState::Record>& got) {
    uint16_t last = t.ackedRecordId;
    for (const auto& rec : got) {
        if (!recordIdNewer(rec.id, last)) {
            s.noteDuplicateRecord();
            continue;
        }
        t.batch.push_back(rec);
        last = rec.id;
    }
}

}  // namespace

int TARVEX_CALL Tarvex_POLL(TarvexContext* ctx, char letter, uint8_t* record, uint8_t* length) {
    if (!record || !length) return TARVEX_ERROR;
    return terminalCall(ctx, letter, [&](Session& s, TerminalState& t) -> int {
        t.pendingBlock = 0;
        t.recordPending = false;
        for (int polls = 0; t.next >= t.batch.size(); ++polls) {
            if (polls == 4) return TARVEX_ERROR;
            t.batch.clear();
            t.next = 0;
            // Once the terminal has heard the last acknowledgement it is not named again: ids
            // wrap, and a terminal of the older kind would take it for a new record of that id.
            const uint16_t named = t.ackHeard ? 0 : t.ackedRecordId;
            Frame request;
            request.appendU16(named);
            request.appendU32(t.epoch);
            Frame answer;
            const int r = s.exchange(letter, req::Poll, request.data(), request.length, answer);
            if (r == TARVEX_EOT) t.ackHeard = true;
            if (r != TARVEX_OK) return r;
            std::vector<TerminalState::Record> got;
            uint32_t epoch = 0;
            if (!splitRecords(answer, got, epoch)) return TARVEX_ERROR;
            if (epoch != 0 && epoch != t.epoch) {
                // The terminal counts its ids under another epoch: it started afresh, and what
                // was acknowledged before says nothing about these records. (The first epoch a
                // terminal tells is the count its records so far came from.)
                if (t.epoch != 0) {
                    t.ackedRecordId = 0;
                    t.ackToSend = false;
                }
                t.epoch = epoch;
            }
            if (got.empty()) continue;  // the epoch alone: ask again under it
            // An answer that starts after the acknowledged record shows the terminal took the
            // acknowledgement; one that starts with an old record has missed it: name it again.
            t.ackHeard = recordIdNewer(got.front().id, t.ackedRecordId);
            takeNewRecords(s, t, got);
        }
        const TerminalState::Record& rec = t.batch[t.next];
        if (rec.length > *length) return TARVEX_LENGTH;
        std::memcpy(record, rec.bytes.data(), rec.length);
        *length = rec.length;
        t.recordPending = true;
        t.pendingRecordId = rec.id;
        return TARVEX_OK;
    });
}

int TARVEX_CALL Tarvex_RecordId(TarvexContext* ctx, char letter, uint16_t* id, uint32_t* epoch) {
    if (!id || !epoch) return TARVEX_ERROR;
    return terminalCall(ctx, letter, [&](Session&, TerminalState& t) -> int {
        if (!t.recordPending) return TARVEX_NONE;
        *id = t.pendingRecordId;
        *epoch = t.epoch;
        return TARVEX_OK;
    });
}

int TARVEX_CALL Tarvex_ForgetAck(TarvexContext* ctx, char letter) {
    return terminalCall(ctx, letter, [&](Session&, TerminalState& t) -> int {
        // Naming no record from now on: the terminal keeps what it was not told of, and sends
        // it again from its oldest; the caller knows the ones it kept before by their ids.
        t.recordPending = false;
        t.batch.clear();
        t.next = 0;
        t.ackToSend = false;
        t.ackedRecordId = 0;
        t.ackHeard = false;
        return TARVEX_OK;
    });
}

int TARVEX_CALL Tarvex_RecordsLeft(TarvexContext* ctx, char letter, uint16_t* left) {
    if (!left) return TARVEX_ERROR;
    return terminalCall(ctx, letter, [&](Session&, TerminalState& t) -> int {
        if (!t.recordPending) return TARVEX_NONE;
        *left = static_cast<uint16_t>(t.batch.size() - t.next - 1);
        return TARVEX_OK;
    });
}

int TARVEX_CALL Tarvex_DBG(TarvexContext* ctx, char letter, uint8_t* frame, uint8_t* length) {
    if (!frame || !length) return TARVEX_ERROR;
    return terminalCall(ctx, letter, [&](Session& s, TerminalState& t) -> int {
        Frame answer;
        return withName(s, t, letter, req::Message, reinterpret_cast<const char*>(frame), *length, answer);
    });
}

}  // extern "C"
