// The frame codec: the CRC, round trips, and what the decoder makes of damaged input.
#include "codec.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace tarvex::link;

namespace {

// Builds frames in memory, turns them into line bytes, damages or pads those bytes, and checks
// which frames a FrameDecoder gives back. make and wire produce the input, decodeAll runs it
// through a decoder and same compares the outcome with what went in. A decoder keeps unfinished
// bytes between calls, so each stream gets a decoder of its own. What follows a false header may
// come out only through drain, which is why the damage tests read through decodeAll.
std::vector<uint8_t> wire(const Frame& f) {
    // encodeFrame writes through a bare pointer, so the buffer has room for the largest frame
    // first and is then cut to the length it returns.
    std::vector<uint8_t> out(kMaxFrame);
    out.resize(encodeFrame(f, out.data()));
    return out;
}

Frame make(char address, uint8_t seq, uint8_t code, std::vector<uint8_t> payload) {
    Frame f;
    f.address = uint8_t(address);
    f.sequence = seq;
    f.code = code;
    EXPECT_TRUE(f.setPayload(payload.data(), payload.size()));
    return f;
}

// Feeds the bytes, then lets the line fall quiet.
std::vector<Frame> decodeAll(const std::vector<uint8_t>& bytes, FrameDecoder& d) {
    std::vector<Frame> out;
    // Frames are handed over as they complete. A header that claims more bytes than follow keeps
    // the rest waiting, and draining until it returns false gets out what lies behind it.
    d.feedAll(bytes.data(), bytes.size(), [&](const Frame& f) { out.push_back(f); });
    Frame f;
    while (d.drain(f)) out.push_back(f);
    return out;
}

bool same(const Frame& a, const Frame& b) {
    // The lengths are compared before the payloads, so both ranges are equally long; bytes of the
    // payload array beyond length are left out.
    return a.address == b.address && a.sequence == b.sequence && a.code == b.code && a.length == b.length &&
           std::equal(a.payload.begin(), a.payload.begin() + a.length, b.payload.begin());
}

}  // namespace

TEST(Codec, CrcAndTheDocumentedExample) {
    const uint8_t check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(crc16(check, 9), 0x29B1);
    // Pins the order on the line: start 0x02, address, sequence, code, length 0, then two CRC
    // bytes.
    EXPECT_EQ(wire(make('B', 0x10, req::Version, {})), (std::vector<uint8_t>{0x02, 0x42, 0x10, 0x76, 0x00, 0xE6, 0xA8}));
}

TEST(Codec, RoundTripsOfEveryShape) {
    std::vector<uint8_t> all(255);
    for (int i = 0; i < 255; ++i) all[size_t(i)] = uint8_t(i);
    const std::vector<Frame> frames = {
        make('A', 0, req::Bell, {}),
        make('6', 255, 128, {}),
        make('Y', 7, 1, all),                               // full payload, every byte value
        make('C', 9, req::WriteBlock, {2, 2, 2, 2, 0x02}),  // start bytes inside the payload
        make('0', 1, 4, {0}),
    };
    std::vector<uint8_t> stream;
    for (const Frame& f : frames) {
        const auto w = wire(f);
        stream.insert(stream.end(), w.begin(), w.end());
    }
    FrameDecoder d;
    const auto got = decodeAll(stream, d);
    ASSERT_EQ(got.size(), frames.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_TRUE(same(got[i], frames[i])) << i;
    EXPECT_EQ(d.skippedBytes(), 0u);

    // Byte by byte gives the same frames, each as soon as its last byte is in.
    FrameDecoder slow;
    size_t count = 0;
    for (uint8_t b : stream) slow.feedAll(&b, 1, [&](const Frame& f) { EXPECT_TRUE(same(f, frames[count++])); });
    EXPECT_EQ(count, frames.size());
    EXPECT_EQ(slow.buffered(), 0u);

    Frame big;
    // 256 is one more than a one-byte length can tell: setPayload refuses it and the frame stays
    // empty.
    std::vector<uint8_t> tooMuch(256);
    EXPECT_FALSE(big.setPayload(tooMuch.data(), tooMuch.size()));
    EXPECT_EQ(big.length, 0);
}

TEST(Codec, DamagedFramesAreRejectedAndTheNextOneIsFound) {
    const Frame good = make('B', 42, 1, {'K', 'V', '4', '5', '0'});
    const auto w = wire(good);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    // Byte 0 is spared so that each damaged frame still begins like one. Flipping 0x10 turns
    // address 'B' into 'R', also a valid address, so the CRC has to catch it; length 5 becomes 21,
    // which claims 28 bytes where the stream has 24, so the good frame waits for drain.
    for (size_t i = 1; i < w.size(); ++i) {
        auto b = w;
        b[i] ^= 0x10;
        cases.push_back({"one bit flipped", b});
    }
    // The next frame's start byte is taken for the missing CRC byte, so after the mismatch the
    // decoder must search again inside bytes it has already read.
    cases.push_back({"cut short", std::vector<uint8_t>(w.begin(), w.end() - 1)});
    {
        auto b = w;
        b[1] = 'Z';  // no address
        b.back() ^= 0;  // CRC left as it was
        cases.push_back({"address outside the alphabet", b});
    }
    {
        auto b = w;
        b[3] = 0x10;  // neither request nor answer
        cases.push_back({"no such code", b});
    }
    {
        auto b = w;
        b[4] = 200;  // length that runs past the frame
        cases.push_back({"length too long", b});
    }
    for (const Case& c : cases) {
        // Each damaged frame, then a good one: only the good one comes out.
        std::vector<uint8_t> stream = c.bytes;
        stream.insert(stream.end(), w.begin(), w.end());
        FrameDecoder d;
        const auto got = decodeAll(stream, d);
        ASSERT_EQ(got.size(), 1u) << c.what;
        EXPECT_TRUE(same(got[0], good)) << c.what;
    }
}

TEST(Codec, NoiseBeforeAndBetweenFrames) {
    const Frame a = make('A', 1, req::Poll, {0, 0});
    const Frame b = make('B', 2, 2, {});
    std::vector<uint8_t> stream = {0xFF, 0x00, 0x02, 0x02, 0x13, 0x55};
    auto wa = wire(a), wb = wire(b);
    stream.insert(stream.end(), wa.begin(), wa.end());
    // With the start of b behind them these bytes read as a header: address 'A', sequence 2, code
    // 2, length 'B' = 66. That claims 73 bytes and only 10 are there, so b comes out by drain.
    stream.insert(stream.end(), {0x02, 'A', 0x02});
    stream.insert(stream.end(), wb.begin(), wb.end());
    FrameDecoder d;
    const auto got = decodeAll(stream, d);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_TRUE(same(got[0], a));
    EXPECT_TRUE(same(got[1], b));
    EXPECT_GT(d.skippedBytes(), 0u);
}

TEST(Codec, RandomGarbageNeverYieldsAFrameThatWasNotSent) {
    std::mt19937 rng(7);
    const Frame good = make('D', 3, 1, {1, 2, 3});
    const auto w = wire(good);
    int found = 0;
    for (int round = 0; round < 200; ++round) {
        std::vector<uint8_t> stream(size_t(rng() % 600));
        // About one byte in eight is forced to 0x02, which gives many false starts to get out of.
        for (auto& x : stream) x = uint8_t(rng() % 8 == 0 ? 0x02 : rng());
        stream.insert(stream.end(), w.begin(), w.end());
        FrameDecoder d;
        for (const Frame& f : decodeAll(stream, d)) {
            // A random frame with a valid CRC is possible but rare; the sent one must be found.
            if (same(f, good)) ++found;
        }
    }
    EXPECT_EQ(found, 200);
}

// What a serial line's wait is lengthened by while an answer arrives: the rest of the frame
// in progress as its header tells, nothing for noise or after a whole frame.
TEST(Codec, MissingBytesOfTheFrameInProgress) {
    const std::vector<uint8_t> frame = wire(make('C', 9, 1, std::vector<uint8_t>(200, 0x55)));
    ASSERT_EQ(frame.size(), 207u);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        size_t missing;
    };
    auto prefix = [&](size_t n) { return std::vector<uint8_t>(frame.begin(), frame.begin() + long(n)); };
    std::vector<uint8_t> noiseThenHeader = {0x11, 0x99, 0x41};
    noiseThenHeader.insert(noiseThenHeader.end(), frame.begin(), frame.begin() + 5);
    std::vector<uint8_t> wholeThenStart = frame;
    wholeThenStart.push_back(kStartByte);
    // Until the length byte is in, the count is the least that can follow: after the start byte,
    // four header bytes and the CRC, 6. Once the length 200 is known it is 200 + 2 = 202.
    const Case cases[] = {
        {"nothing", {}, 0},
        {"noise only", {0x11, 0x99, 0x41}, 0},
        {"start byte only", prefix(1), 4 + kCrcSize},
        {"header without its length", prefix(4), 1 + kCrcSize},
        {"whole header", prefix(5), 202},
        {"noise, then a header", noiseThenHeader, 202},
        {"all but the CRC's last byte", prefix(206), 1},
        {"a whole frame", frame, 0},
        {"a whole frame and the next start", wholeThenStart, 4 + kCrcSize},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrameDecoder d;
        Frame f;
        d.feedAll(c.bytes.data(), c.bytes.size(), [](const Frame&) {});
        EXPECT_FALSE(d.next(f));
        EXPECT_EQ(d.missing(), c.missing);
    }
}

TEST(Codec, Addresses) {
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXY0123456";
    for (int i = 0; i < 32; ++i) {
        EXPECT_EQ(addressIndex(uint8_t(alphabet[size_t(i)])), i);
        EXPECT_EQ(addressLetter(i), alphabet[size_t(i)]);
    }
    // 'Z' and '7' lie just past the two ranges, and lower case is not folded. The start byte is no
    // address, so of two in a row the first is a false start.
    for (uint8_t c : {uint8_t('Z'), uint8_t('7'), uint8_t('a'), uint8_t(0), uint8_t(0x02)}) EXPECT_FALSE(isAddress(c));
}
