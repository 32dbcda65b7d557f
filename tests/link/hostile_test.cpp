// A peer that lies: over-long lengths, garbage, answers for another address or another request.
// The library answers 129 or 130 (or 128 for nonsense) and writes nothing past a buffer.
#include "fake_terminal.h"
#include "tarvex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>

using namespace tarvex::link;
using namespace faketerminal;

namespace {

// Each test gives a fake terminal a handler that returns raw bytes, right or wrong, and checks the
// status and the buffers the library call leaves. The handler runs on the terminal's thread while
// the call waits on the test's, and an empty return means that no answer goes out. start opens a
// terminal and a link and stop closes both, so loops over cases pair them; TearDown stops what a
// test left open.
class HostilePeerTest : public FakeTerminalTest {
protected:
    void start(Handler h) { FakeTerminalTest::start(std::move(h), "0.2"); }
};

Bytes text(size_t n, char c = 'x') { return Bytes(n, uint8_t(c)); }

}  // namespace

TEST_F(HostilePeerTest, AnswersThatAreNoAnswersTimeOut) {
    struct Case {
        const char* what;
        Handler h;
    };
    // In 300 steps i * 37 runs through all byte values, the start byte included: 2 comes at i =
    // 90, but the 39 after it is no address. 'Q' is a valid address and 'v' a valid code, so those
    // frames decode and the library itself has to turn them down. The cut frame brings 40 of its
    // 207 bytes.
    const Case cases[] = {
        {"garbage only", [](const Frame&) { Bytes g(300); for (size_t i = 0; i < g.size(); ++i) g[i] = uint8_t(i * 37); return g; }},
        {"another address", [](const Frame& f) { return frameBytes('Q', f.sequence, 1, text(5)); }},
        {"another sequence", [](const Frame& f) { return frameBytes(f.address, uint8_t(f.sequence + 1), 1, text(5)); }},
        {"a request code", [](const Frame& f) { return frameBytes(f.address, f.sequence, 'v', text(5)); }},
        {"a frame that claims more than it brings", [](const Frame& f) { Bytes b = answerTo(f, 1, text(200)); b.resize(40); return b; }},
        {"a bad CRC", [](const Frame& f) { Bytes b = answerTo(f, 1, text(5)); b.back() ^= 1; return b; }},
    };
    for (const Case& c : cases) {
        start(c.h);
        char buf[64];
        // A call that times out must leave both the buffer and len as they were, so both start
        // with known values.
        std::memset(buf, '#', sizeof buf);
        uint8_t len = 32;
        EXPECT_EQ(Tarvex_GetVersion(&ctx, 'B', buf, &len), TARVEX_TIMEOUT) << c.what;
        EXPECT_EQ(buf[0], '#') << c.what;
        EXPECT_EQ(len, 32) << c.what;
        // The terminal's thread counts what it has read, perhaps after the call gave up: a
        // repetition the library sent is read in the end; one it never sent, never.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (peer->requests.load() < 2 && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_GT(peer->requests.load(), 1) << c.what << ": the request was sent again";
        stop();
    }
}

TEST_F(HostilePeerTest, GarbageBeforeTheAnswerIsSkipped) {
    start([](const Frame& f) {
        // The first five bytes read as a header with length 255, which claims 262 bytes while 19
        // arrive. The answer lies inside that claim, so the decoder has to give it up and search
        // again from the next start byte.
        Bytes b = {0x02, 'B', 0x02, 0x02, 0xFF, 0x13, 0x02};
        const Bytes a = answerTo(f, 1, {'K', 'V', '4', '5', '0'});
        b.insert(b.end(), a.begin(), a.end());
        return b;
    });
    char buf[TARVEX_TEXT_ROOM];
    uint8_t len = 255;
    EXPECT_EQ(Tarvex_GetVersion(&ctx, 'B', buf, &len), TARVEX_OK);
    EXPECT_EQ(std::string(buf, len), "KV450");
}

TEST_F(HostilePeerTest, OverLongAnswersGiveLengthAndWriteNothing) {
    start([](const Frame& f) -> Bytes {
        switch (f.code) {
        case req::Version: return answerTo(f, 1, text(255));
        case req::Space: return answerTo(f, 1, text(40));
        case req::Present: return answerTo(f, 1, text(3, 'B'));
        case req::Poll: {
            // One record: id 9, high byte first, then its length 100.
            Bytes p = {0, 9, 100};
            Bytes r = text(100);
            p.insert(p.end(), r.begin(), r.end());
            return answerTo(f, 1, p);
        }
        default: return answerTo(f, 5);
        }
    });
    // room is the size the library is told, and each answer is longer: 255 against 16, 40 against
    // 24, 3 against 1 and 100 against 99.
    struct {
        const char* what;
        std::function<int(char*, uint8_t*)> call;
        uint8_t room;
    } cases[] = {
        {"version", [&](char* b, uint8_t* l) { return Tarvex_GetVersion(&ctx, 'B', b, l); }, 16},
        {"space", [&](char* b, uint8_t* l) { return Tarvex_ESC_G(&ctx, 'B', b, l); }, 24},
        {"presence", [&](char* b, uint8_t* l) { b[0] = 'B'; return Tarvex_ESC_9(&ctx, 'B', b, l); }, 1},
        {"record", [&](char* b, uint8_t* l) { return Tarvex_POLL(&ctx, 'B', reinterpret_cast<uint8_t*>(b), l); }, 99},
    };
    for (auto& c : cases) {
        char buf[300];
        std::memset(buf, '#', sizeof buf);
        uint8_t len = c.room;
        EXPECT_EQ(c.call(buf, &len), TARVEX_LENGTH) << c.what;
        // The check starts at room because the part before it belongs to the call; the presence
        // case puts its own 'B' there.
        for (size_t i = c.room; i < sizeof buf; ++i) ASSERT_EQ(buf[i], '#') << c.what << " wrote at " << i;
    }
}

TEST_F(HostilePeerTest, MalformedPayloadsAreErrors) {
    start([](const Frame& f) -> Bytes {
        switch (f.code) {
        case req::Find: return answerTo(f, 1, {0x12, 0x34, 'A'});  // another index
        case req::Poll: return answerTo(f, 1, {0, 7, 9, 'x'});     // a record longer than the frame
        // The open has to succeed, or the read after it would not get as far as the wrong offset:
        // ReadBlock answers 9 where a read that has just begun stands at 0.
        case req::OpenRead: return answerTo(f, 4);
        case req::ReadBlock: return answerTo(f, 1, {0, 0, 0, 9, 'x'});  // another offset
        default: return answerTo(f, 5);
        }
    });
    TarvexSearch s{};
    char name[TARVEX_TEXT_ROOM];
    uint8_t len = 0;
    EXPECT_EQ(Tarvex_FindFirst(&ctx, 'B', &s, name, &len), TARVEX_ERROR);
    uint8_t rec[255];
    len = 255;
    EXPECT_EQ(Tarvex_POLL(&ctx, 'B', rec, &len), TARVEX_ERROR);
    ASSERT_EQ(Tarvex_ESC_U(&ctx, 'B', "X", 1), TARVEX_ACK);
    len = 0;
    EXPECT_EQ(Tarvex_ESC_Y(&ctx, 'B', rec, &len), TARVEX_ERROR);
    EXPECT_EQ(Tarvex_FindNext(&ctx, 'C', &s, name, &len), TARVEX_ERROR) << "a search state of another address";
}

TEST_F(HostilePeerTest, ARecordSentAgainAfterItsAckIsDroppedInTheLibrary) {
    // This terminal forgets acknowledgements once: record 5 comes a second time.
    std::atomic<int> polls{0};
    start([&](const Frame& f) -> Bytes {
        if (f.code != req::Poll) return {};
        const int n = polls++;
        // Polls 0 and 1 both bring id 5. The second Tarvex_POLL drops the repeated record and
        // polls again, which gets id 6, so the caller sees r5 and r6 once each.
        if (n < 2) return answerTo(f, 1, {0, 5, 2, 'r', '5'});
        if (n == 2) return answerTo(f, 1, {0, 6, 2, 'r', '6'});
        return answerTo(f, 2);
    });
    uint8_t rec[255];
    uint8_t len = 255;
    ASSERT_EQ(Tarvex_POLL(&ctx, 'B', rec, &len), TARVEX_OK);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(rec), len), "r5");
    Tarvex_ACK(&ctx, 'B');
    // len holds 2 after the first record and is read as the room for the next one, so it goes back
    // to 255.
    len = 255;
    ASSERT_EQ(Tarvex_POLL(&ctx, 'B', rec, &len), TARVEX_OK);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(rec), len), "r6");
    Tarvex_ACK(&ctx, 'B');
    len = 255;
    EXPECT_EQ(Tarvex_POLL(&ctx, 'B', rec, &len), TARVEX_EOT);
}

// The background read takes a block only from the offset it asked for: a block or an end of file
// for another place would leave a copy with bytes in the wrong place, or cut short, that looks whole.
TEST_F(HostilePeerTest, ABackgroundReadRefusesAnAnswerForAnotherOffset) {
    struct Case {
        const char* what;
        std::function<uint32_t(uint32_t asked)> answeredOffset;
        bool endOfFile;  // the wrong offset comes with the end of the file
    };
    const Case cases[] = {
        {"a block from further on", [](uint32_t asked) { return asked + 10; }, false},
        {"the first block again", [](uint32_t) { return 0u; }, false},
        {"the end of the file at another offset", [](uint32_t asked) { return asked + 251; }, true},
    };
    Bytes file(600);
    for (size_t i = 0; i < file.size(); ++i) file[i] = uint8_t(i * 7);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start([&](const Frame& f) -> Bytes {
            if (f.code == req::OpenRead) return answerTo(f, TARVEX_ACK);
            if (f.code == req::Close) return answerTo(f, TARVEX_ACK);
            if (f.code != req::ReadBlock) return {};
            // The first block comes from where it was asked; the wrong offsets after it.
            const uint32_t asked = f.u32(0);
            // With the first 240 bytes taken, the next request asks for 240 and is answered from
            // 250, from 0, or with an end at 491. 491 is still inside the 600 bytes, so only
            // endOfFile makes that answer an end.
            const uint32_t at = asked == 0 ? 0 : c.answeredOffset(asked);
            Frame a;
            a.appendU32(at);
            const bool end = at >= file.size() || (c.endOfFile && asked != 0);
            // Four offset bytes and at most 240 of the file keep the payload at 244, under the
            // limit of 255; an end carries the offset alone.
            if (!end) a.append(file.data() + at, std::min<size_t>(240, file.size() - at));
            return answerTo(f, end ? TARVEX_EOF : TARVEX_OK, Bytes(a.data(), a.data() + a.length));
        });
        std::vector<uint8_t> buffer(file.size(), 0);
        TarvexBulk bulk{buffer.data(), int32_t(buffer.size()), 0};
        ASSERT_EQ(Tarvex_UpLoadEx(&ctx, 'B', 2000, 1, "F.DAT", 2, &bulk), 1);
        int32_t received = 0;
        EXPECT_EQ(Tarvex_StLoad(&ctx, 1, nullptr, &received), TARVEX_ERROR);
        Tarvex_Delay(&ctx, 0);
        // A wrong block taken after the first would make this 480.
        EXPECT_LE(received, 240) << "nothing taken after the first block";
        // The handler refers to file, a local of this test, so the terminal's thread has to end
        // before the body does.
        stop();
    }
}
