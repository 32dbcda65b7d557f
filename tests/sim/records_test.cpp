// The simulated terminal's transaction records: an acknowledgement removes only records the
// terminal has sent, and the queue epoch tells a count that started afresh. The acknowledgement
// a PC sends as it leaves counts even when the next PC knocks before the server has read it.
#include "codec.h"
#include "net.h"
#include "tarvex/sim/sim.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

using namespace tarvex::sim;
using tarvex::link::Frame;
using tarvex::link::FrameDecoder;
namespace req = tarvex::link::req;

namespace {

// The payload is the acknowledged id in 2 bytes, then 4 epoch bytes only when an epoch is given; a
// poll without them is the older kind. An ackedId of 0 acknowledges nothing, since 0 is never a
// record's id.
Frame poll(uint16_t ackedId, std::optional<uint32_t> epoch, uint8_t seq) {
    Frame f;
    f.address = 'B';
    f.sequence = seq;
    f.code = req::Poll;
    f.appendU16(ackedId);
    if (epoch) f.appendU32(*epoch);
    return f;
}

Frame ackFrame(uint16_t id, uint8_t seq, std::optional<uint32_t> epoch = std::nullopt) {
    Frame f;
    f.address = 'B';
    f.sequence = seq;
    f.code = req::Ack;
    f.appendU16(id);
    if (epoch) f.appendU32(*epoch);
    return f;
}

// Sends one request and gives the answer (code 0 when none came).
Frame exchange(Endpoint& e, const Frame& rq) {
    uint8_t wire[tarvex::link::kMaxFrame];
    e.received(wire, tarvex::link::encodeFrame(rq, wire));
    Bytes out;
    e.takeOutput(out, Clock::now() + std::chrono::hours(1));
    Frame answer;
    FrameDecoder d;
    d.feedAll(out.data(), out.size(), [&](const Frame& f) { answer = f; });
    return answer;
}

struct Entry {
    uint16_t id;
    std::string bytes;
};

// Splits a records answer into its entries: a 2-byte id, a length byte n, then n bytes. An epoch
// entry (id 0, n = 4) thus fills bytes 0 to 6 and the next entry starts at 7. The epoch itself
// sits at offset 3, where the tests read it with u32(3).
std::vector<Entry> entries(const Frame& a) {
    std::vector<Entry> out;
    for (size_t at = 0; at + 3 <= a.length;) {
        const uint8_t n = a.payload[at + 2];
        out.push_back({a.u16(at), std::string(reinterpret_cast<const char*>(a.data()) + at + 3, n)});
        at += 3 + n;
    }
    return out;
}

}  // namespace

TEST(SimRecords, AnAcknowledgementRemovesOnlyRecordsTheTerminalSent) {
    Line line;
    Terminal& b = line.add('B', Model::KV450);
    b.pollBatch = 2;
    for (const char* r : {"r1", "r2", "r3", "r4", "r5"}) b.queueRecord(std::string_view(r));
    const uint32_t epoch = b.queueEpoch;
    Endpoint e(line);
    uint8_t seq = 0;

    struct Step {
        const char* what;
        Frame request;
        size_t queued;    // records left on the terminal after it
        uint16_t firstId; // of the answer's first record (0: no records answer expected)
    };
    // The rows run in order against one terminal, so each expected count builds on the row before,
    // and a new or moved row changes those after it. Acknowledging an id also removes the records
    // ahead of it: naming 2 takes the queue from 5 to 3, naming 3 leaves 4 and 5, and naming 4
    // leaves only 5.
    const Step steps[] = {
        {"an ACK naming a record never sent", ackFrame(4, ++seq), 5, 0},
        {"a poll naming a record never sent", poll(3, epoch, ++seq), 5, 1},  // sends 1 and 2
        {"an ACK naming a queued record not yet sent", ackFrame(3, ++seq), 5, 0},
        {"a poll naming an id of another count", poll(2, epoch ^ 1, ++seq), 5, 0},
        {"a poll naming an id never queued", poll(65535, epoch, ++seq), 5, 1},
        {"a poll naming a sent record", poll(2, epoch, ++seq), 3, 3},  // sends 3 and 4
        {"an ACK naming a sent record of another count", ackFrame(3, ++seq, epoch ^ 1), 3, 0},
        {"a plain ACK frame naming a sent record", ackFrame(3, ++seq), 2, 0},
        {"a poll of the older kind (no epoch)", poll(4, std::nullopt, ++seq), 1, 5},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        const Frame a = exchange(e, s.request);
        size_t queued = 0;
        line.inspect('B', [&](const Terminal& t) { queued = t.records.size(); });
        EXPECT_EQ(queued, s.queued);
        // ACK rows are judged by the queue alone. A zero firstId that gets past this line
        // therefore belongs to a poll and means that the epoch entry must come first.
        if (s.request.code != req::Poll) continue;
        ASSERT_EQ(a.code, 1);
        const auto got = entries(a);
        ASSERT_FALSE(got.empty());
        if (s.firstId) {
            EXPECT_EQ(got.front().id, s.firstId);
        } else {
            // Another count named: the terminal tells its own in front of the records.
            EXPECT_EQ(got.front().id, 0);
            EXPECT_EQ(got.front().bytes.size(), 4u);
            EXPECT_EQ(a.u32(3), epoch);
        }
    }
}

TEST(SimRecords, TheEpochGoesWithTheAnswersOfAPcThatKnowsAnother) {
    struct Case {
        const char* what;
        size_t recordBytes;
        std::optional<uint32_t> pcEpoch;  // nullopt: a poll of the older kind; else xor'ed in
        bool tellsEpoch;
        bool epochEntry;
        size_t records;                   // records in the answer
    };
    // With its 3 header bytes a 252-byte record takes 255 bytes, and the epoch entry would add 7.
    // The last two rows expect only one of them to go out: the record when the PC named 0, the
    // epoch when it named a different one.
    const Case cases[] = {
        {"the PC knows none yet", 20, 0u, true, true, 1},
        {"the PC knows this one", 20, 1u, true, false, 1},
        {"the PC knows another", 20, 2u, true, true, 1},
        {"a poll of the older kind", 20, std::nullopt, true, false, 1},
        {"a terminal that tells no epoch", 20, 0u, false, false, 1},
        {"no room, the PC knows none yet: the record without it", 252, 0u, true, false, 1},
        {"no room, the PC knows another: the epoch alone", 252, 2u, true, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Line line;
        Terminal& b = line.add('B', Model::KV450);
        b.tellsEpoch = c.tellsEpoch;
        b.queueRecord(Bytes(c.recordBytes, 'x'));
        // 1: the terminal's own epoch; 2: another one; 0: none.
        std::optional<uint32_t> named;
        // The row holds a selector because the epoch is known only once this case's terminal
        // exists. A nullopt row leaves named empty, and poll() then adds no epoch bytes at all,
        // which is not the same as sending 0.
        if (c.pcEpoch) named = *c.pcEpoch == 0 ? 0 : (*c.pcEpoch == 1 ? b.queueEpoch : b.queueEpoch + 1);
        Endpoint e(line);
        const Frame a = exchange(e, poll(0, named, 1));
        ASSERT_EQ(a.code, 1);
        auto got = entries(a);
        const bool hasEntry = !got.empty() && got.front().id == 0;
        EXPECT_EQ(hasEntry, c.epochEntry);
        if (hasEntry) {
            EXPECT_EQ(a.u32(3), b.queueEpoch);
            got.erase(got.begin());
        }
        EXPECT_EQ(got.size(), c.records);
    }
}

TEST(SimRecords, IdsWrapPastZeroAndARestartCountsAfreshUnderANewEpoch) {
    Terminal t('B', Model::KV450);
    t.nextRecordId = 65535;
    EXPECT_EQ(t.queueRecord(std::string_view("a")), 65535);
    EXPECT_EQ(t.queueRecord(std::string_view("b")), 1) << "0 means none";
    // Marked by hand, as no poll runs here, so that the check below can tell that the restart
    // cleared it.
    t.records.front().sent = true;
    const uint32_t before = t.queueEpoch;
    t.restartRecordIds();
    EXPECT_NE(t.queueEpoch, before);
    EXPECT_NE(t.queueEpoch, 0u);
    ASSERT_EQ(t.records.size(), 2u);
    EXPECT_EQ(t.records[0].id, 1);
    EXPECT_EQ(t.records[1].id, 2);
    EXPECT_FALSE(t.records[0].sent) << "the new count has sent nothing yet";
    EXPECT_EQ(t.queueRecord(std::string_view("c")), 3);
}

TEST(SimRecords, TheLastAcknowledgementOfAPcThatLeftCountsAndTheNextPcIsServed) {
    namespace net = tarvex::net;
    Line line;
    Terminal& b = line.add('B', Model::KV450);
    b.pollBatch = 2;
    for (const char* r : {"r1", "r2", "r3"}) b.queueRecord(std::string_view(r));
    const uint32_t epoch = b.queueEpoch;

    // The server's thread is held in the first request it takes until the first PC has
    // acknowledged, closed, and the next PC has connected: its next look then finds them all.
    std::mutex m;
    std::condition_variable cv;
    bool holding = false, released = false;
    // Only the first text starting with " > " blocks; later calls find holding set and return at
    // once. The wait gives up m while it sleeps, which lets the test thread take it to see holding
    // and to set released.
    line.setLog([&](const std::string& text) {
        std::unique_lock lock(m);
        if (holding || text.rfind(" > ", 0) != 0) return;
        holding = true;
        cv.notify_all();
        cv.wait(lock, [&] { return released; });
    });
    // Declared after the mutex, condition variable and flags that the log callback uses by
    // reference, so it is destroyed before them. release is declared later still and goes first,
    // which frees a held thread before the server's destructor runs.
    Server server(line);
    const int port = server.startTcp(0);
    ASSERT_GT(port, 0) << server.error();
    struct Release {  // also when an assertion ends the test early, before the server stops
        std::mutex& m;
        std::condition_variable& cv;
        bool& released;
        void now() {
            // Setting the flag under m keeps the wake-up from falling between the waiter's test of
            // released and its sleep.
            std::lock_guard lock(m);
            released = true;
            cv.notify_all();
        }
        ~Release() { now(); }
    } release{m, cv, released};

    auto send = [](net::Socket s, const Frame& f) {
        uint8_t wire[tarvex::link::kMaxFrame];
        const size_t n = tarvex::link::encodeFrame(f, wire);
        return net::send(s, wire, n) == long(n);
    };
    const net::Socket first = net::connectLoopback(uint16_t(port));
    ASSERT_NE(first, net::kNoSocket);
    ASSERT_TRUE(send(first, poll(0, epoch, 1)));  // answered with records 1 and 2
    {
        // The inner block gives m back before release.now() locks it further down; holding it
        // until then would deadlock.
        std::unique_lock lock(m);
        ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(60), [&] { return holding; }));
    }
    ASSERT_TRUE(send(first, ackFrame(2, 2)));
    net::closeSocket(first);
    // The system completes a loopback connect from the listening queue, so this succeeds while the
    // server's thread is still held.
    const net::Socket next = net::connectLoopback(uint16_t(port));
    ASSERT_NE(next, net::kNoSocket);
    release.now();

    // Naming the terminal's own epoch keeps the epoch entry out of the answer, so its first entry
    // is a record.
    ASSERT_TRUE(send(next, poll(0, epoch, 9)));
    Frame answer;
    FrameDecoder decoder;
    bool answered = false;
    // TCP may deliver the frame in pieces, so one decoder is kept across the reads until it yields
    // a whole frame.
    while (!answered) {
        net::PollEntry e{next, net::kReadable, 0};
        ASSERT_EQ(net::poll(&e, 1, 60000), 1) << "no answer";
        uint8_t buf[512];
        const long n = net::recv(next, buf, sizeof buf);
        ASSERT_GT(n, 0) << "the next PC was turned away";
        decoder.feedAll(buf, size_t(n), [&](const Frame& f) {
            answer = f;
            answered = true;
        });
    }
    net::closeSocket(next);
    ASSERT_EQ(answer.code, 1);
    const auto got = entries(answer);
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.front().id, 3) << "records 1 and 2 were acknowledged as the first PC left";
    EXPECT_EQ(got.front().bytes, "r3");
}
