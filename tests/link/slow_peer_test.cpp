// Over TCP/IP the library cannot know how fast a terminal answers: a terminal behind a serial-to-
// TCP terminal server sends its answer at the serial line's pace, and a network or terminal may be
// deaf for a while. An answer in progress is waited for (a repetition would talk over it on the
// half-duplex line behind the server), and the repetitions spread over the call's budget.
#include "fake_terminal.h"
#include "tarvex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>

using namespace tarvex::link;
using namespace faketerminal;

namespace {

using Clock = std::chrono::steady_clock;

Bytes versionText() {
    Bytes text(255);
    for (size_t i = 0; i < text.size(); ++i) text[i] = uint8_t('A' + i % 26);
    return text;
}

}  // namespace

class SlowPeerTest : public FakeTerminalTest {};

TEST_F(SlowPeerTest, AnAnswerArrivingAtASerialLinesPaceIsTakenWhole) {
    for (int bps : {9600, 57600}) {
        SCOPED_TRACE(std::to_string(bps) + " bit/s");
        // A budget of 30 s: the first wait before a repetition is at least 1/1024 of it (29 ms),
        // so that a terminal's thread that is slow to begin its answer on a busy machine is not
        // taken for a silent terminal; both answers still last longer than that wait.
        start([](const Frame& f) -> Bytes {
            if (f.code == req::Bell) return answerTo(f, TARVEX_OK);
            if (f.code == req::Version) return answerTo(f, TARVEX_OK, versionText());
            return {};
        }, "30", bps);
        // A few short answers first: the measured round trip is that of a short answer.
        for (int i = 0; i < 5; ++i) ASSERT_EQ(Tarvex_BELL(&ctx, 'B'), TARVEX_OK);
        const int before = peer->requests.load();
        const int talkedOver = peer->bytesWhileTalking.load();
        char buf[TARVEX_TEXT_ROOM];
        uint8_t len = 255;
        // 262 bytes on the wire: 273 ms at 9600 bit/s, 45 ms at 57600.
        ASSERT_EQ(Tarvex_GetVersion(&ctx, 'B', buf, &len), TARVEX_OK);
        const Bytes want = versionText();
        EXPECT_EQ(std::string(buf, len), std::string(want.begin(), want.end()));
        EXPECT_EQ(peer->requests.load() - before, 1) << "asked once";
        EXPECT_EQ(peer->bytesWhileTalking.load() - talkedOver, 0) << "nothing sent over the answer";
        stop();
    }
}

TEST_F(SlowPeerTest, ATerminalDeafFor200msHearsALaterRepetitionWithinTheBudget) {
    // Deaf from the call's start, by the caller's clock: the terminal's thread may take a
    // frame late on a busy machine, and a deaf time counted from that moment would swallow
    // repetitions the library sent well after the first 200 ms. The first transmission is
    // missed whatever the thread's delay. A copy of a request already answered is answered by
    // the terminal from its kept answer and never reaches the handler: a late copy of the last
    // bell before, or one that was on its way as the answer left, counts as neither.
    std::atomic<bool> deaf{false};
    std::atomic<int> ignored{0};
    std::atomic<int> answeredWhileDeaf{0};
    std::atomic<Clock::time_point> deafSince{Clock::time_point{}};
    start([&](const Frame& f) -> Bytes {
        if (deaf && (ignored == 0 || Clock::now() - deafSince.load() < std::chrono::milliseconds(200))) {
            ++ignored;
            return {};
        }
        if (deaf) ++answeredWhileDeaf;
        return answerTo(f, TARVEX_OK);
    }, "5");
    for (int i = 0; i < 5; ++i) ASSERT_EQ(Tarvex_BELL(&ctx, 'B'), TARVEX_OK);
    deafSince = Clock::now();
    deaf = true;
    EXPECT_EQ(Tarvex_BELL(&ctx, 'B'), TARVEX_OK);
    // The first repetition heard is answered and ends the call.
    EXPECT_EQ(answeredWhileDeaf.load(), 1);
    EXPECT_LT(ignored.load(), 5) << "the repetitions were spread out, not spent within the deaf time";
}
