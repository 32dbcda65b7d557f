// The frame codec of the terminal line protocol (docs/protocol.md): one codec for both ends, the
// link library on the PC and the simulator's terminals.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace tarvex::link {

constexpr uint8_t kStartByte = 0x02;
// start, address, sequence, code, length
constexpr size_t kHeaderSize = 5;
constexpr size_t kCrcSize = 2;
constexpr size_t kMaxPayload = 255;
constexpr size_t kMaxFrame = kHeaderSize + kMaxPayload + kCrcSize;
constexpr size_t kFrameOverhead = kHeaderSize + kCrcSize;

// Request codes, PC to terminal. Printable, so they never collide with an answer code.
namespace req {
constexpr uint8_t Ack = 'k';
constexpr uint8_t Nak = 'n';
constexpr uint8_t Bell = 'b';
constexpr uint8_t Version = 'v';
constexpr uint8_t Find = 'f';
constexpr uint8_t Reset = 'A';
constexpr uint8_t Present = '9';
constexpr uint8_t Info = 'J';
constexpr uint8_t Erase = 'E';
constexpr uint8_t Run = 'X';
constexpr uint8_t OpenWrite = 'L';
constexpr uint8_t OpenRead = 'U';
constexpr uint8_t WriteBlock = 'Y';
constexpr uint8_t ReadBlock = 'y';
constexpr uint8_t Close = 'Z';
constexpr uint8_t Space = 'G';
constexpr uint8_t Clock = 'M';
constexpr uint8_t Parameters = 'C';
constexpr uint8_t Settings = 'V';
constexpr uint8_t Poll = 'P';
constexpr uint8_t Message = 'D';
}  // namespace req

// Polled records carry ids 1..65535, then 1 again; 0 means "none". Ids are compared as sequence
// numbers: an id is newer than another when it lies at most half the circle ahead of it, so the
// order holds across the wrap from 65535 to 1.
constexpr uint32_t kRecordIdCount = 65535;
constexpr uint32_t kRecordIdWindow = kRecordIdCount / 2;
inline uint16_t nextRecordId(uint16_t id) { return id >= kRecordIdCount ? 1 : uint16_t(id + 1); }
// Steps from `from` forward to `to` on the circle of ids (both 1..65535).
inline uint32_t recordIdSteps(uint16_t from, uint16_t to) {
    return (uint32_t(to) + kRecordIdCount - from) % kRecordIdCount;
}
// Whether id comes after than; every id comes after 0 (none yet).
inline bool recordIdNewer(uint16_t id, uint16_t than) {
    if (id == 0) return false;
    if (than == 0) return true;
    const uint32_t steps = recordIdSteps(than, id);
    return steps >= 1 && steps <= kRecordIdWindow;
}
// A poll request of 6 bytes carries, after the acknowledged id, the queue epoch that id belongs
// to. A terminal with another epoch ignores the id and answers its own epoch in front of its
// records, as an entry of id 0 and these 4 bytes (alone, when the first record leaves no room).
constexpr uint8_t kEpochEntryLength = 4;
constexpr size_t kPollWithEpoch = 6;

// Data bytes a block carries after its 4-byte file offset.
constexpr size_t kMaxBlockData = kMaxPayload - 4;
// Record bytes of one polled record: a poll answer carries id (2) and length (1) before each.
constexpr size_t kMaxRecord = kMaxPayload - 3;

struct Frame {
    uint8_t address = 0;
    uint8_t sequence = 0;
    uint8_t code = 0;
    uint8_t length = 0;
    std::array<uint8_t, kMaxPayload> payload{};

    const uint8_t* data() const { return payload.data(); }
    // Replaces the payload; false (and nothing changed) when it does not fit.
    bool setPayload(const void* data, size_t size);
    bool append(const void* data, size_t size);
    bool appendU16(uint16_t v);
    bool appendU32(uint32_t v);
    uint16_t u16(size_t at) const;
    uint32_t u32(size_t at) const;
};

// CRC-16/CCITT-FALSE: polynomial 0x1021, initial value 0xFFFF, no reflection, no final xor.
uint16_t crc16(const uint8_t* data, size_t size, uint16_t crc = 0xFFFF);

// The 32 terminal addresses, "A".."Y" then "0".."6".
bool isAddress(uint8_t letter);
int addressIndex(uint8_t letter);  // 0..31, -1 for no address
char addressLetter(int index);     // 0 outside 0..31

inline bool isRequestCode(uint8_t code) { return code >= 0x20 && code <= 0x7E; }
inline bool isAnswerCode(uint8_t code) { return (code >= 1 && code <= 9) || code == 128; }

// Writes the frame's wire bytes into out (room kMaxFrame); returns their number.
size_t encodeFrame(const Frame& frame, uint8_t* out);

// One readable line for logs: "A #12 'v'" / "A #12 <OK> 'KV450 V2.10'".
std::string describeFrame(const Frame& frame);

// Cuts frames out of a byte stream. Bytes before a start byte are noise; a start byte whose
// header or CRC does not hold is dropped and the search goes on from the next byte, so a frame
// that follows garbage is still found.
class FrameDecoder {
public:
    // Takes as many bytes as fit (at least kMaxFrame when next() has run dry); returns how many.
    size_t feed(const uint8_t* data, size_t size);
    // The next whole, valid frame, if there is one.
    bool next(Frame& out);
    // The line fell quiet in the middle of a frame: what is buffered cannot be the frame it
    // seemed to start. Drops the pending start byte so the rest is searched again.
    void resync();
    // The line fell quiet: gives the next frame hidden behind false starts, dropping them one by
    // one; false when nothing whole is left.
    bool drain(Frame& out);
    void reset();

    size_t buffered() const { return size_; }
    // Bytes still to come before the frame the buffer starts with is whole, as far as its
    // header tells (with the length byte not yet in, the rest of the header and the CRC);
    // 0 when nothing is pending. Only meaningful once next() has run dry.
    size_t missing() const;
    uint64_t skippedBytes() const { return skipped_; }

    // Feeds all bytes and hands each frame to onFrame.
    template <class F>
    void feedAll(const uint8_t* data, size_t size, F&& onFrame) {
        Frame f;
        while (size > 0) {
            size_t taken = feed(data, size);
            data += taken;
            size -= taken;
            while (next(f)) onFrame(f);
        }
    }

private:
    void drop(size_t n);
    std::array<uint8_t, 2 * kMaxFrame> buf_{};
    size_t size_ = 0;
    uint64_t skipped_ = 0;
};

}  // namespace tarvex::link
