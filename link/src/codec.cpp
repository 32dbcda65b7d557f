/*
 * Turns frames into bytes for the line and received bytes back into frames. A sender fills a Frame
 * and encodeFrame adds the start byte and the CRC. A receiver passes raw bytes to feed, then calls
 * next until it answers false, since one feed may complete several frames. What next rejects is
 * dropped a byte at a time, so a frame hidden behind noise is still found. When the rest of a
 * frame is not coming, resync or drain gives up the waiting start byte and searches on.
 */
#include "codec.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace tarvex::link {

namespace {
// Position is the address index, so the order must match addressIndex: 'A' is 0, 'Y' 24, '0' 25
// and '6' 31. There is no 'Z'.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXY0123456";

const char* statusName(uint8_t code) {
    switch (code) {
    case 1: return "<OK>";
    case 2: return "<EOT>";
    case 3: return "<EOF>";
    case 4: return "<ACK>";
    case 5: return "<NAK>";
    case 6: return "<YES>";
    case 7: return "<NO>";
    case 8: return "<USE>";
    case 9: return "<NONE>";
    case 128: return "<ERROR>";
    default: return nullptr;
    }
}
}  // namespace

bool Frame::setPayload(const void* src, size_t size) {
    if (size > kMaxPayload) return false;
    if (size) std::memcpy(payload.data(), src, size);
    length = static_cast<uint8_t>(size);
    return true;
}

bool Frame::append(const void* src, size_t size) {
    // Subtracting from the limit avoids the wrap that length + size could have for a huge size. A
    // refused append leaves the frame as it was.
    if (size > kMaxPayload - length) return false;
    if (size) std::memcpy(payload.data() + length, src, size);
    length = static_cast<uint8_t>(length + size);
    return true;
}

bool Frame::appendU16(uint16_t v) {
    // High byte first, as u16 reads it back: 0x1234 goes out as 0x12, 0x34.
    const uint8_t b[2] = {uint8_t(v >> 8), uint8_t(v)};
    return append(b, 2);
}

bool Frame::appendU32(uint32_t v) {
    const uint8_t b[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
    return append(b, 4);
}

uint16_t Frame::u16(size_t at) const {
    // A read that would pass the payload's end gives 0, just like a stored zero; a caller that
    // must tell them apart has to check length.
    if (at + 2 > length) return 0;
    return uint16_t(payload[at] << 8 | payload[at + 1]);
}

uint32_t Frame::u32(size_t at) const {
    if (at + 4 > length) return 0;
    // Each byte is widened before its shift, because a byte of 0x80 or more shifted by 24 would
    // not fit a signed int.
    return uint32_t(payload[at]) << 24 | uint32_t(payload[at + 1]) << 16 |
           uint32_t(payload[at + 2]) << 8 | uint32_t(payload[at + 3]);
}

namespace {
// The CRC of each byte value, a byte at a time instead of a bit at a time: every frame on the
// line is checked on both ends, so this runs for every byte that crosses it.
constexpr std::array<uint16_t, 256> kCrcTable = [] {
    std::array<uint16_t, 256> t{};
    for (unsigned v = 0; v < 256; ++v) {
        uint16_t crc = uint16_t(v << 8);
        // Each step shifts one bit out at the top and applies the polynomial when that bit was 1.
        // For v = 1 the bit reaches the top after seven shifts and the eighth leaves 0x1021.
        for (int b = 0; b < 8; ++b) crc = (crc & 0x8000) ? uint16_t(crc << 1 ^ 0x1021) : uint16_t(crc << 1);
        t[v] = crc;
    }
    return t;
}();
}  // namespace

uint16_t crc16(const uint8_t* data, size_t size, uint16_t crc) {
    // The CRC's top byte combined with the data byte picks the entry. Passing an earlier result as
    // crc continues a checksum over data held in pieces.
    for (size_t i = 0; i < size; ++i) crc = uint16_t(crc << 8 ^ kCrcTable[(crc >> 8 ^ data[i]) & 0xFF]);
    return crc;
}

bool isAddress(uint8_t letter) { return addressIndex(letter) >= 0; }

int addressIndex(uint8_t letter) {
    if (letter >= 'A' && letter <= 'Y') return letter - 'A';
    if (letter >= '0' && letter <= '6') return letter - '0' + 25;
    return -1;
}

char addressLetter(int index) { return index >= 0 && index < 32 ? kAlphabet[index] : 0; }

// out must have room for kFrameOverhead plus the payload length; the return value is the number of
// bytes written.
size_t encodeFrame(const Frame& f, uint8_t* out) {
    out[0] = kStartByte;
    out[1] = f.address;
    out[2] = f.sequence;
    out[3] = f.code;
    out[4] = f.length;
    if (f.length) std::memcpy(out + kHeaderSize, f.payload.data(), f.length);
    // The start byte stays outside the CRC. The decoder checks the same range, so both must change
    // together.
    const uint16_t crc = crc16(out + 1, kHeaderSize - 1 + f.length);
    out[kHeaderSize + f.length] = uint8_t(crc >> 8);
    out[kHeaderSize + f.length + 1] = uint8_t(crc);
    return kFrameOverhead + f.length;
}

std::string describeFrame(const Frame& f) {
    std::string s;
    s += isprint(f.address) ? char(f.address) : '?';
    char num[32];
    std::snprintf(num, sizeof num, " #%u ", unsigned(f.sequence));
    s += num;
    if (const char* name = statusName(f.code)) {
        s += name;
    } else if (isRequestCode(f.code)) {
        s += '\'';
        s += char(f.code);
        s += '\'';
    } else {
        std::snprintf(num, sizeof num, "0x%02X", unsigned(f.code));
        s += num;
    }
    if (f.length) {
        s += " [" + std::to_string(f.length) + "] ";
        // Text where it is text, escapes elsewhere; long payloads are cut for the log.
        const size_t shown = f.length > 64 ? 64 : f.length;
        for (size_t i = 0; i < shown; ++i) {
            const uint8_t c = f.payload[i];
            // The backslash is escaped too, so a "\x" in the log stands for an escaped byte and
            // not for payload text.
            if (c >= 0x20 && c < 0x7F && c != '\\') {
                s += char(c);
            } else {
                std::snprintf(num, sizeof num, "\\x%02X", unsigned(c));
                s += num;
            }
        }
        if (shown < f.length) s += "...";
    }
    return s;
}

// Takes only what fits and returns that count; the caller has to take frames out with next and
// then feed the remainder.
size_t FrameDecoder::feed(const uint8_t* data, size_t size) {
    const size_t room = buf_.size() - size_;
    const size_t n = size < room ? size : room;
    if (n) std::memcpy(buf_.data() + size_, data, n);
    size_ += n;
    return n;
}

void FrameDecoder::drop(size_t n) {
    if (n >= size_) {
        size_ = 0;
        return;
    }
    std::memmove(buf_.data(), buf_.data() + n, size_ - n);
    size_ -= n;
}

bool FrameDecoder::next(Frame& out) {
    for (;;) {
        size_t p = 0;
        while (p < size_ && buf_[p] != kStartByte) ++p;
        if (p) {
            skipped_ += p;
            drop(p);
        }
        if (size_ < kHeaderSize) return false;
        const uint8_t address = buf_[1], code = buf_[3], length = buf_[4];
        if (!isAddress(address) || !(isRequestCode(code) || isAnswerCode(code))) {
            ++skipped_;
            // Only the start byte goes, because the true start of a frame may be among the bytes
            // behind it.
            drop(1);
            continue;
        }
        const size_t total = kFrameOverhead + length;
        // Nothing is consumed while the frame is incomplete, so the next call checks it again from
        // its start byte.
        if (size_ < total) return false;
        const uint16_t crc = crc16(buf_.data() + 1, kHeaderSize - 1 + length);
        const uint16_t got = uint16_t(buf_[kHeaderSize + length] << 8 | buf_[kHeaderSize + length + 1]);
        if (crc != got) {
            ++skipped_;
            drop(1);
            continue;
        }
        out.address = address;
        out.sequence = buf_[2];
        out.code = code;
        out.length = length;
        if (length) std::memcpy(out.payload.data(), buf_.data() + kHeaderSize, length);
        drop(total);
        return true;
    }
}

void FrameDecoder::resync() {
    if (size_ && buf_[0] == kStartByte) {
        ++skipped_;
        drop(1);
    }
}

bool FrameDecoder::drain(Frame& out) {
    // This ends because a false from next leaves either an empty buffer or a start byte in front,
    // which resync then removes.
    while (size_ > 0) {
        if (next(out)) return true;
        resync();
    }
    return false;
}

size_t FrameDecoder::missing() const {
    if (size_ == 0 || buf_[0] != kStartByte) return 0;
    // Before the length byte is in, this counts the rest of the header and the CRC, the least that
    // can still come.
    if (size_ < kHeaderSize) return kHeaderSize - size_ + kCrcSize;
    const size_t total = kFrameOverhead + buf_[4];
    return total > size_ ? total - size_ : 0;
}

void FrameDecoder::reset() { size_ = 0; }

}  // namespace tarvex::link
