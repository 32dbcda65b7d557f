// Whatever a terminal answers, no call writes a byte past the room its caller gave, no call
// reports more bytes than that room, and every call ends. The line is a transport that answers
// each request with the next piece of the input: silence, raw bytes, or a frame that fits the
// request (so that the CRC does not hide the payload checks), at times for the wrong sequence.
#include "bulk.h"
#include "codec.h"
#include "state.h"
#include "tarvex.h"

#include <cstdlib>
#include <cstring>
#include <vector>

using namespace tarvex::link;

namespace {

class Input {
public:
    Input(const uint8_t* d, size_t n) : d_(d), n_(n) {}
    bool empty() const { return at_ >= n_; }
    uint8_t byte() { return at_ < n_ ? d_[at_++] : 0; }
    size_t take(uint8_t* out, size_t want) {
        const size_t n = want < n_ - at_ ? want : n_ - at_;
        std::memcpy(out, d_ + at_, n);
        at_ += n;
        return n;
    }

private:
    const uint8_t* d_;
    size_t n_;
    size_t at_ = 0;
};

class FuzzLine : public Transport {
public:
    // serialTimes: answer as a serial line does, with a first-byte time-out (the wait that
    // follows the bytes as they arrive).
    FuzzLine(Input& in, bool serialTimes) : in_(in), serialTimes_(serialTimes) {}
    bool open() override { return open_ = true; }
    void close() override { open_ = false; }
    bool isOpen() const override { return open_; }
    bool write(const uint8_t* data, size_t size) override {
        requests_.feedAll(data, size, [&](const Frame& rq) { answer(rq); });
        return true;
    }
    long read(uint8_t* data, size_t room, int) override {
        if (pending_.empty()) return 0;
        const size_t n = room < pending_.size() ? room : pending_.size();
        std::memcpy(data, pending_.data(), n);
        pending_.erase(pending_.begin(), pending_.begin() + long(n));
        return long(n);
    }
    void discardInput() override { pending_.clear(); }
    int answerTimeoutMs(size_t) const override { return 1; }
    bool wantsAckPause() const override { return false; }
    int callBudgetMs(size_t) const override { return 200; }
    int retryFloorMs(size_t) const override { return 1; }
    int firstByteTimeoutMs(size_t) const override { return serialTimes_ ? 1 : 0; }
    int restTimeoutMs(size_t) const override { return 1; }
    std::string lastError() const override { return {}; }

private:
    void answer(const Frame& rq) {
        if (rq.code == req::Ack || rq.code == req::Nak || in_.empty()) return;
        const uint8_t how = in_.byte();
        uint8_t raw[kMaxFrame];
        switch (how % 4) {
        case 0:
            return;  // silence
        case 1: {
            const size_t n = in_.take(raw, in_.byte());
            pending_.insert(pending_.end(), raw, raw + n);
            return;
        }
        default: {
            static const uint8_t codes[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 128};
            Frame a;
            a.address = rq.address;
            a.sequence = (how & 0x80) ? uint8_t(rq.sequence + 1) : rq.sequence;
            a.code = codes[in_.byte() % sizeof codes];
            a.length = uint8_t(in_.take(a.payload.data(), in_.byte()));
            // Now and then the payload starts with what the request named (an index, an offset),
            // so that the checks behind it are reached.
            if ((how & 0x40) && rq.length >= 2 && a.length >= rq.length)
                std::memcpy(a.payload.data(), rq.data(), rq.length <= 4 ? rq.length : 4);
            pending_.insert(pending_.end(), raw, raw + encodeFrame(a, raw));
            return;
        }
        }
    }

    Input& in_;
    bool serialTimes_;
    bool open_ = true;
    FrameDecoder requests_;
    std::vector<uint8_t> pending_;
};

constexpr uint8_t kGuard = 0xA5;
constexpr size_t kSlack = 64;

// A caller's buffer of `room` bytes with guard bytes behind it.
struct Guarded {
    explicit Guarded(size_t room) : room(room), bytes(room + kSlack, kGuard) {}
    char* text() { return reinterpret_cast<char*>(bytes.data()); }
    uint8_t* data() { return bytes.data(); }
    void check() const {
        for (size_t i = room; i < bytes.size(); ++i)
            if (bytes[i] != kGuard) std::abort();
    }
    size_t room;
    std::vector<uint8_t> bytes;
};

void checkLength(int status, uint8_t length, size_t room) {
    if (status == TARVEX_OK && length > room) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in(data, size);
    TarvexContext ctx{};
    auto* state = new LinkState;
    attachState(&ctx, state);
    // Odd-sized inputs run on a line with serial time-outs, so both waits are reached without
    // the seeds changing their meaning.
    state->session.setTransport(std::make_unique<FuzzLine>(in, (size & 1) != 0));
    if (!state->session.connect()) std::abort();
    TarvexSearch search{};
    const char letter = 'B';

    for (int calls = 0; calls < 64 && !in.empty(); ++calls) {
        const uint8_t op = in.byte();
        uint8_t room = in.byte();
        switch (op % 16) {
        case 0: {
            Guarded b(room);
            uint8_t len = room;
            checkLength(Tarvex_GetVersion(&ctx, letter, b.text(), &len), len, room);
            b.check();
            break;
        }
        case 1: {
            Guarded b(room);
            uint8_t len = room;
            checkLength(Tarvex_ESC_G(&ctx, letter, b.text(), &len), len, room);
            b.check();
            break;
        }
        case 2: {
            Guarded b(room ? room : 1);
            b.text()[0] = letter;
            uint8_t len = room;
            checkLength(Tarvex_ESC_9(&ctx, letter, b.text(), &len), len, room);
            b.check();
            break;
        }
        case 3:
        case 4: {
            Guarded b(TARVEX_TEXT_ROOM);
            uint8_t len = 0;
            const int r = op % 16 == 3 ? Tarvex_FindFirst(&ctx, letter, &search, b.text(), &len)
                                       : Tarvex_FindNext(&ctx, letter, &search, b.text(), &len);
            checkLength(r, len, TARVEX_TEXT_ROOM - 1);
            b.check();
            break;
        }
        case 5: {
            Guarded b(TARVEX_TEXT_ROOM);
            std::memset(b.data(), 'N', TARVEX_TEXT_ROOM);
            uint8_t len = room;
            Tarvex_ESC_J(&ctx, letter, b.text(), &len);
            b.check();
            break;
        }
        case 6:
            Tarvex_ESC_U(&ctx, letter, "F.DAT", 5);
            break;
        case 7:
            Tarvex_ESC_L(&ctx, letter, "F.DAT", 5);
            break;
        case 8: {
            Guarded b(255);
            uint8_t len = room;
            std::memset(b.data(), 'w', 255);
            const int r = Tarvex_ESC_Y(&ctx, letter, b.data(), &len);
            if ((r == TARVEX_OK || r == TARVEX_EOF) && len > TARVEX_MAX_BLOCK) std::abort();
            b.check();
            break;
        }
        case 9: {
            Guarded b(room);
            uint8_t len = room;
            checkLength(Tarvex_POLL(&ctx, letter, b.data(), &len), len, room);
            b.check();
            break;
        }
        case 10:
            Tarvex_ACK(&ctx, letter);
            break;
        case 11:
            Tarvex_NAK(&ctx, letter);
            break;
        case 12:
            Tarvex_ESC_Z(&ctx, letter);
            break;
        case 13: {
            uint8_t frame[255] = {'F'};
            uint8_t len = room;
            Tarvex_DBG(&ctx, letter, frame, &len);
            break;
        }
        case 14: {
            // The background transfer, finished at once: a buffer of the caller's size only.
            Guarded b(size_t(room) * 8);
            TarvexBulk bulk{b.data(), int32_t(b.room), 0};
            if (Tarvex_UpLoadEx(&ctx, letter, 200, 1, "F.DAT", 1, &bulk)) {
                int32_t sent = 0, received = 0;
                Tarvex_StLoad(&ctx, 1, &sent, &received);
                if (received < 0 || size_t(received) > b.room) std::abort();
                Tarvex_Delay(&ctx, 0);
            }
            b.check();
            break;
        }
        default:
            Tarvex_BELL(&ctx, letter);
            break;
        }
    }
    finishBulk(*state);
    delete state;
    return 0;
}
