// Polled records reach the caller once each, in order, whatever the terminal does with their
// ids: ids sent again, ids repeated inside one answer, ids that wrap past 65535, a terminal that
// starts its count afresh, and a terminal of the older kind that takes an acknowledgement of any
// id it holds.
#include "fake_terminal.h"
#include "sim_fixture.h"
#include "tarvex.h"

#include <gtest/gtest.h>

#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

using namespace tarvex::link;
using namespace faketerminal;

namespace {

// Polls and acknowledges until the terminal has no more; the records as text.
std::vector<std::string> drain(TarvexContext* ctx, char letter, int* lastStatus = nullptr) {
    std::vector<std::string> got;
    for (;;) {
        uint8_t rec[255];
        uint8_t len = sizeof rec;
        const int r = Tarvex_POLL(ctx, letter, rec, &len);
        if (r != TARVEX_OK) {
            if (lastStatus) *lastStatus = r;
            return got;
        }
        got.emplace_back(reinterpret_cast<char*>(rec), len);
        Tarvex_ACK(ctx, letter);
    }
}

std::string name(uint16_t id) { return "r" + std::to_string(id); }

void appendRecord(Bytes& p, uint16_t id, const std::string& text) {
    p.push_back(uint8_t(id >> 8));
    p.push_back(uint8_t(id));
    p.push_back(uint8_t(text.size()));
    p.insert(p.end(), text.begin(), text.end());
}

void appendEpoch(Bytes& p, uint32_t epoch) {
    p.insert(p.end(), {0, 0, 4, uint8_t(epoch >> 24), uint8_t(epoch >> 16), uint8_t(epoch >> 8), uint8_t(epoch)});
}

class RecordPeerTest : public FakeTerminalTest {
protected:
    void start(Handler h) { FakeTerminalTest::start(std::move(h), "1"); }
};

}  // namespace

// A terminal that answers each poll from a script, whatever the PC acknowledged.
TEST_F(RecordPeerTest, EachRecordReachesTheCallerOnceWhateverIdsComeAgain) {
    struct Answer {
        std::optional<uint32_t> epoch;
        std::vector<uint16_t> ids;
    };
    struct Case {
        const char* what;
        std::vector<Answer> answers;
        std::vector<uint16_t> expected;
    };
    const Case cases[] = {
        {"an id twice in one answer", {{{}, {1, 2, 3, 2, 4}}}, {1, 2, 3, 4}},
        {"an older id sent again", {{{}, {1, 2, 3}}, {{}, {2, 4}}}, {1, 2, 3, 4}},
        {"the ids wrap past 65535", {{{}, {65534, 65535, 1}}, {{}, {65535, 1, 2}}}, {65534, 65535, 1, 2}},
        {"a new epoch counts afresh", {{0x1111u, {5, 6}}, {0x2222u, {1, 2}}}, {5, 6, 1, 2}},
        {"the same epoch told again", {{0x1111u, {5, 6}}, {0x1111u, {5, 7}}}, {5, 6, 7}},
        {"the epoch alone, then the records", {{0x1111u, {}}, {{}, {1, 2}}}, {1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        size_t next = 0;
        start([&](const Frame& f) -> Bytes {
            if (f.code != req::Poll) return {};
            if (next >= c.answers.size()) return answerTo(f, TARVEX_EOT);
            const Answer& a = c.answers[next++];
            Bytes p;
            if (a.epoch) appendEpoch(p, *a.epoch);
            for (uint16_t id : a.ids) appendRecord(p, id, name(id));
            return answerTo(f, TARVEX_OK, p);
        });
        int last = 0;
        const std::vector<std::string> got = drain(&ctx, 'B', &last);
        std::vector<std::string> want;
        for (uint16_t id : c.expected) want.push_back(name(id));
        EXPECT_EQ(got, want);
        EXPECT_EQ(last, TARVEX_EOT);
        stop();
    }
}

// The terminal of the older kind: no epoch, and an acknowledgement of any id it holds removes
// that record and all before it, sent or not.
TEST_F(RecordPeerTest, ALaterDrainDoesNotNameTheLastIdOfAnEarlierOne) {
    std::mutex m;
    std::deque<std::pair<uint16_t, std::string>> queue;
    uint16_t nextId = 1;
    auto fill = [&](int n) {
        std::lock_guard<std::mutex> lock(m);
        for (int i = 0; i < n; ++i) {
            queue.emplace_back(nextId, name(nextId));
            nextId = nextId == 65535 ? 1 : uint16_t(nextId + 1);
        }
    };
    start([&](const Frame& f) -> Bytes {
        std::lock_guard<std::mutex> lock(m);
        if ((f.code == req::Poll || f.code == req::Ack) && f.length >= 2) {
            const uint16_t id = f.u16(0);
            for (size_t i = 0; i < queue.size(); ++i)
                if (queue[i].first == id) {
                    queue.erase(queue.begin(), queue.begin() + long(i + 1));
                    break;
                }
        }
        if (f.code != req::Poll) return {};
        if (queue.empty()) return answerTo(f, TARVEX_EOT);
        Bytes p;
        for (const auto& [id, text] : queue) {
            if (p.size() + 3 + text.size() > kMaxPayload) break;
            appendRecord(p, id, text);
        }
        return answerTo(f, TARVEX_OK, p);
    });
    fill(3);
    EXPECT_EQ(drain(&ctx, 'B').size(), 3u);
    // The next drain holds ids 4..65535 and then 1..3 again: the last one is the id the PC
    // acknowledged last time.
    fill(65535);
    const std::vector<std::string> got = drain(&ctx, 'B');
    ASSERT_EQ(got.size(), 65535u);
    EXPECT_EQ(got.front(), name(4));
    EXPECT_EQ(got[65531], name(65535));
    EXPECT_EQ(got.back(), name(3));
    // The peer's handler uses this test's locals: it must end before they do (a late request,
    // sent again after a slow answer, would reach it after the body otherwise).
    stop();
}

class SimRecordsTest : public SimLineTest {
protected:
    void fill(int n, const char* prefix) {
        line.edit('B', [&](tarvex::sim::Terminal& t) {
            for (int i = 0; i < n; ++i) t.queueRecord(prefix + std::to_string(i));
        });
    }
    size_t queued() {
        size_t n = 0;
        line.inspect('B', [&](const tarvex::sim::Terminal& t) { n = t.records.size(); });
        return n;
    }
};

TEST_F(SimRecordsTest, ASecondDrainOfAWholeCountOfIdsLosesNothing) {
    line.add('B', tarvex::sim::Model::KV450);
    start("1", false);
    for (const char* round : {"first ", "second "}) {
        SCOPED_TRACE(round);
        fill(65535, round);
        const std::vector<std::string> got = drain(&ctx, 'B');
        ASSERT_EQ(got.size(), 65535u);
        EXPECT_EQ(got.front(), std::string(round) + "0");
        EXPECT_EQ(got.back(), std::string(round) + "65534");
        EXPECT_EQ(queued(), 0u);
    }
}

TEST_F(SimRecordsTest, ATerminalThatRestartsItsIdsLosesNothing) {
    line.add('B', tarvex::sim::Model::KV450);
    start("1", false);
    fill(3, "a");
    EXPECT_EQ(drain(&ctx, 'B'), (std::vector<std::string>{"a0", "a1", "a2"}));
    // After a drain: the new count's ids are the ones just acknowledged.
    line.edit('B', [](tarvex::sim::Terminal& t) { t.restartRecordIds(); });
    fill(4, "b");
    EXPECT_EQ(drain(&ctx, 'B'), (std::vector<std::string>{"b0", "b1", "b2", "b3"}));

    // In the middle of a drain: the records of the answer in hand are handed out, then the new
    // count brings the whole queue again, the one taken but not yet told to the terminal too.
    // Nothing is lost; what comes twice is what the restarted terminal could no longer tell
    // apart (its ids start again, so they cannot say these are the same records).
    fill(3, "c");
    uint8_t rec[255];
    uint8_t len = sizeof rec;
    ASSERT_EQ(Tarvex_POLL(&ctx, 'B', rec, &len), TARVEX_OK);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(rec), len), "c0");
    ASSERT_EQ(Tarvex_ACK(&ctx, 'B'), TARVEX_ACK);
    line.edit('B', [](tarvex::sim::Terminal& t) { t.restartRecordIds(); });
    EXPECT_EQ(drain(&ctx, 'B'), (std::vector<std::string>{"c1", "c2", "c0", "c1", "c2"}));
    EXPECT_EQ(queued(), 0u);
}

// The terminal restarts with an empty queue and a new record under id 1, and sends it in a poll
// answer the PC never gets. The PC still owes the old count's acknowledgement of its id 1 and
// sends it in an ACK frame before its next request: that names nothing of the new count.
TEST_F(SimRecordsTest, AnAcknowledgementOfAnEarlierCountRemovesNothingOfTheNewOne) {
    line.add('B', tarvex::sim::Model::KV450);
    start("1", false);
    fill(1, "a");
    uint8_t rec[255];
    uint8_t len = sizeof rec;
    ASSERT_EQ(Tarvex_POLL(&ctx, 'B', rec, &len), TARVEX_OK);
    ASSERT_EQ(Tarvex_ACK(&ctx, 'B'), TARVEX_ACK);  // the library owes the terminal this one
    line.edit('B', [](tarvex::sim::Terminal& t) {
        t.records.clear();
        t.restartRecordIds();
        t.queueRecord(std::string_view("b0"));
        t.records.front().sent = true;  // in an answer that was lost
    });
    EXPECT_FALSE(version('B').empty());
    EXPECT_EQ(queued(), 1u);
    EXPECT_EQ(drain(&ctx, 'B'), (std::vector<std::string>{"b0"}));
}
