// The byte-stream side of the simulator, fed directly (no socket), and the TCP front.
#include "codec.h"
#include "net.h"
#include "tarvex/sim/sim.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <future>

using namespace tarvex::sim;
namespace net = tarvex::net;
using tarvex::link::Frame;
using tarvex::link::FrameDecoder;
namespace req = tarvex::link::req;

namespace {

// Builds the wire bytes of one request. The buffer starts at the largest frame size and shrinks to
// the length encodeFrame returns.
Bytes request(char address, uint8_t seq, uint8_t code, const std::string& payload = {}) {
    Frame f;
    f.address = uint8_t(address);
    f.sequence = seq;
    f.code = code;
    f.setPayload(payload.data(), payload.size());
    Bytes out(tarvex::link::kMaxFrame);
    out.resize(tarvex::link::encodeFrame(f, out.data()));
    return out;
}

// Feeds the bytes in and decodes what comes back, taking output as of one hour ahead so that
// delayed answers are included. An empty result can mean no answer or one too damaged to decode.
std::vector<Frame> roundTrip(Endpoint& e, const Bytes& in) {
    e.received(in.data(), in.size());
    Bytes out;
    e.takeOutput(out, Clock::now() + std::chrono::hours(1));
    std::vector<Frame> frames;
    FrameDecoder d;
    d.feedAll(out.data(), out.size(), [&](const Frame& f) { frames.push_back(f); });
    return frames;
}

}  // namespace

TEST(Endpoint, AnswersCarryAddressAndSequenceAndRepeatsAreReplayed) {
    Line line;
    Terminal& b = line.add('B', Model::KV450);
    b.putFile("X.TXT", std::string_view("abc"));
    Endpoint e(line);

    auto got = roundTrip(e, request('B', 7, req::Version));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].address, 'B');
    EXPECT_EQ(got[0].sequence, 7);
    EXPECT_EQ(got[0].code, 1);

    // Erase twice with one sequence number: done once, the same answer twice.
    got = roundTrip(e, request('B', 8, req::Erase, "X.TXT"));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].code, 6);
    // A second erase would find no X.TXT, so the same code 6 and the replay count of 1 show that
    // the stored answer was sent.
    got = roundTrip(e, request('B', 8, req::Erase, "X.TXT"));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].code, 6) << "replayed, not erased again";
    EXPECT_EQ(line.stats().replays, 1u);
    // The same number with another request is a new request.
    got = roundTrip(e, request('B', 8, req::Info, "X.TXT"));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].code, 7);

    EXPECT_TRUE(roundTrip(e, request('C', 1, req::Version)).empty()) << "nobody at C";
    EXPECT_TRUE(roundTrip(e, request('B', 9, 1)).empty()) << "an answer code is not a request";
    EXPECT_TRUE(roundTrip(e, request('B', 9, req::Ack)).empty()) << "ACK is not answered";
    b.silent = true;
    EXPECT_TRUE(roundTrip(e, request('B', 10, req::Version)).empty());
}

TEST(Endpoint, SeededFaultsRepeatExactly) {
    // Each run builds its own Line and Endpoint, so two runs differ in nothing but the seed.
    auto run = [](uint32_t seed) {
        Line line;
        line.add('A', Model::KV410);
        Faults f;
        f.drop = 0.2;
        f.corrupt = 0.1;
        f.seed = seed;
        line.setFaults(f);
        Endpoint e(line);
        std::string pattern;
        for (int i = 0; i < 200; ++i) {
            // The sequence numbers run from 0 to 199 without a repeat, so each request is new and
            // none is answered as a replay.
            const auto got = roundTrip(e, request('A', uint8_t(i), req::Bell));
            pattern += got.empty() ? '.' : 'x';
        }
        return pattern;
    };
    const std::string a = run(5), b = run(5), c = run(6);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    const auto lost = std::count(a.begin(), a.end(), '.');
    // 0.8 * 0.8 * 0.9 is 0.576, so about 42%, or 85 of the 200 requests, get no readable answer;
    // the limits leave wide room around that.
    EXPECT_GT(lost, 40);   // about 1 - 0.8 * 0.8 * 0.9 of 200
    EXPECT_LT(lost, 120);
}

TEST(Endpoint, DelayedAnswersComeDueLaterAndCutStops) {
    Line line;
    line.add('A', Model::KV410);
    Faults f;
    f.delay = 1.0;
    f.delayMs = 500;
    f.cutAfter = 2;
    line.setFaults(f);
    Endpoint e(line);
    const Bytes rq = request('A', 1, req::Bell);
    // The times are passed in, so the 500 ms delay is tested without waiting.
    const auto now = Clock::now();
    e.received(rq.data(), rq.size(), now);
    Bytes out;
    e.takeOutput(out, now);
    EXPECT_TRUE(out.empty());
    ASSERT_TRUE(e.nextDue().has_value());
    EXPECT_GE(*e.nextDue(), now + std::chrono::milliseconds(500));
    e.takeOutput(out, now + std::chrono::milliseconds(501));
    EXPECT_FALSE(out.empty());
    EXPECT_FALSE(e.cut());
    e.received(rq.data(), rq.size(), now);
    e.received(rq.data(), rq.size(), now);
    // One request left the line up; with the same one sent twice more, the limit of 2 has been
    // passed.
    EXPECT_TRUE(e.cut());
}

TEST(Server, OnePcAtATime) {
    Line line;
    line.add('A', Model::KV410);
    Server server(line);
    // Port 0 lets the system pick a free port, so tests running side by side do not collide.
    const int port = server.startTcp(0);
    ASSERT_GT(port, 0);
    auto dial = [&] {
        const net::Socket fd = net::connectLoopback(uint16_t(port));
        EXPECT_NE(fd, net::kNoSocket);
        return fd;
    };
    // A successful connect proves little, since the system can complete it before the server
    // accepts. This sends a request and waits up to a second; a closed connection also ends the
    // poll, but then recv gives no bytes and the result is false.
    auto answered = [](net::Socket fd) {
        const Bytes rq = request('A', 3, req::Bell);
        net::send(fd, rq.data(), rq.size());
        net::PollEntry p{fd, net::kReadable, 0};
        if (net::poll(&p, 1, 1000) != 1) return false;
        uint8_t buf[64];
        return net::recv(fd, buf, sizeof buf) > 0;
    };
    const net::Socket first = dial();
    EXPECT_TRUE(answered(first));
    const net::Socket second = dial();
    EXPECT_FALSE(answered(second)) << "closed while the first is served";
    net::closeSocket(second);
    net::closeSocket(first);
    const net::Socket third = dial();
    EXPECT_TRUE(answered(third)) << "taken once the first closed";
    net::closeSocket(third);
    server.stop();
    EXPECT_FALSE(server.running());
    Server clash(line);
    Server other(line);
    ASSERT_GT(clash.startTcp(0), 0);
    EXPECT_EQ(other.startTcp(uint16_t(clash.port())), -1);
    EXPECT_FALSE(other.error().empty());
}

// A PC that asks and asks but never reads its answers must not hold the simulator: it stops
// when told to, and stays within bounded memory meanwhile.
TEST(Server, StopsWhileThePcReadsNothing) {
    Line line;
    line.add('B', Model::KV450).putFile("BIG.DAT", Bytes(4096, 0x55));
    Server server(line);
    const int port = server.startTcp(0);
    ASSERT_GT(port, 0);
    const net::Socket fd = net::connectLoopback(uint16_t(port), 4096);
    ASSERT_NE(fd, net::kNoSocket);
    const Bytes open = request('B', 1, req::OpenRead, "BIG.DAT");
    ASSERT_EQ(net::send(fd, open.data(), open.size()), long(open.size()));
    // From here a full send buffer makes send return at once, so the loop below can notice that
    // the server stopped reading.
    net::setBlocking(fd, false);
    // Each short request draws a full block: the answers pile up far faster than the requests.
    Bytes burst;
    for (int i = 0; i < 4096; ++i) {
        // The numbers run from 2 to 201 and start over (i = 199 gives 201, i = 200 gives 2), so no
        // request has the number of the one before it and none is taken for a repeat.
        const Bytes rq = request('B', uint8_t(2 + i % 200), req::ReadBlock, std::string(4, '\0'));
        burst.insert(burst.end(), rq.begin(), rq.end());
    }
    size_t sentTotal = 0;
    // Sends until nothing can be written for 500 ms, or until more than 64 MiB have gone out,
    // which ends the loop even if the server keeps taking requests.
    for (;;) {
        const long n = net::send(fd, burst.data(), burst.size());
        if (n > 0) {
            sentTotal += size_t(n);
            if (sentTotal > (64u << 20)) break;
            continue;
        }
        net::PollEntry p{fd, net::kWritable, 0};
        if (n < 0 && net::wouldBlock(net::lastError()) && net::poll(&p, 1, 500) == 1) continue;
        break;  // the simulator stopped taking requests (or dropped the PC)
    }
    // stop() runs on its own thread so that the test can give up waiting after 10 seconds.
    auto stopped = std::async(std::launch::async, [&] { server.stop(); });
    const bool inTime = stopped.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    EXPECT_TRUE(inTime) << "the simulator hangs on a PC that reads nothing (" << sentTotal << " bytes asked)";
    net::closeSocket(fd);  // frees a simulator stuck in its write, so the test ends either way
    stopped.get();
    EXPECT_FALSE(server.running());
}

// Benchmarks set these against a line's rate: every byte each way, unanswered requests and
// replayed answers too.
TEST(Endpoint, StatsCountTheWireBytesEachWay) {
    Line line;
    line.add('B', Model::KV450);
    Endpoint e(line);
    Bytes in;
    for (const Bytes& r : {request('B', 1, req::Version), request('B', 2, req::Ack, "\x00\x01"),
                           request('B', 3, req::Info, "NONE.TXT"), request('B', 3, req::Info, "NONE.TXT")})
        in.insert(in.end(), r.begin(), r.end());
    e.received(in.data(), in.size());
    Bytes out;
    e.takeOutput(out, Clock::now() + std::chrono::hours(1));
    const LineStats s = line.stats();
    EXPECT_EQ(s.bytesIn, in.size());
    EXPECT_EQ(s.bytesOut, out.size());
    // Four requests give three answers: Version, Info and the replayed Info. The Ack adds to
    // bytesIn alone.
    EXPECT_EQ(s.framesOut, 3u);
    EXPECT_EQ(out.size(), 7u + 11 + 7 + 7) << "version text, then the absent file twice";
}
