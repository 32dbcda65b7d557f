#include "session.h"

#include "tarvex.h"

#include <algorithm>
#include <chrono>
#include <random>

namespace tarvex::link {

namespace {
using Clock = std::chrono::steady_clock;

// Transmissions of one request at most (the first and its repetitions).
constexpr int kMaxTransmissions = 6;
// Tries that hear nothing at all before a call gives up, on a line with a first-byte time-out.
constexpr int kSilentTries = 3;

int msUntil(Clock::time_point t) {
    const auto d = std::chrono::duration_cast<std::chrono::microseconds>(t - Clock::now()).count();
    if (d <= 0) return 0;
    return int((d + 999) / 1000);
}
}  // namespace

void Session::setTransport(std::unique_ptr<Transport> transport) {
    if (transport_) transport_->close();
    transport_ = std::move(transport);
}

bool Session::connect() {
    if (!transport_) return false;
    if (!transport_->open()) return false;
    decoder_.reset();
    terminals_ = {};
    haveRtt_ = false;
    // Each address starts its sequence numbers at a fresh place, so that the first request of
    // a new session is not taken by a terminal for a repetition of the old session's last.
    std::random_device rd;
    seed_ = rd();
    return true;
}

void Session::disconnect() {
    if (isOpen())
        for (int i = 0; i < 32; ++i) flushAcknowledgement(i);
    if (transport_) transport_->close();
    decoder_.reset();
}

uint8_t Session::nextSequence(int index) {
    TerminalState& t = terminals_[size_t(index)];
    if (!t.sequenceStarted) {
        t.sequenceStarted = true;
        t.sequence = uint8_t(seed_ >> (index % 24));
    }
    t.sequence = uint8_t(t.sequence + 1);
    return t.sequence;
}

void Session::sampleRoundTrip(double us) {
    if (!haveRtt_) {
        srttUs_ = us;
        rttvarUs_ = us / 2;
        haveRtt_ = true;
        return;
    }
    const double err = us - srttUs_;
    srttUs_ += err / 8;
    rttvarUs_ += ((err < 0 ? -err : err) - rttvarUs_) / 4;
}

// The wait after transmission number sent (0 for the first). It backs off two ways: from the
// measured round trip, doubled with each repetition, so that a frame lost on a good line goes
// again at once; and from a share of the call's budget that grows fourfold, 1/1024 of it for the
// first wait up to 1/4 for the fifth, so that the sends reach over the budget and a terminal or
// network deaf for a while still hears a later one. The longer of the two counts.
int Session::retransmitWaitMs(size_t bytes, int budgetMs, int sent) const {
    const int floor = std::max(1, transport_->retryFloorMs(bytes));
    int wait;
    if (haveRtt_) {
        wait = int((2 * srttUs_ + 4 * rttvarUs_) / 1000) + 1;
    } else {
        wait = std::min(transport_->answerTimeoutMs(bytes), budgetMs / 3);
    }
    const int k = std::min(sent, kMaxTransmissions - 1);
    const long long fromRoundTrip = (long long)std::max(wait, floor) << k;
    const long long shareOfBudget = (long long)budgetMs >> (2 * (kMaxTransmissions - 1 - k));
    return int(std::min<long long>(std::max(fromRoundTrip, shareOfBudget), budgetMs));
}

int Session::exchange(char letter, uint8_t code, const uint8_t* payload, size_t size, Frame& answer) {
    const int index = addressIndex(uint8_t(letter));
    if (index < 0 || size > kMaxPayload) return TARVEX_ERROR;
    if (!isOpen() || !transport_->reachesTerminals()) return TARVEX_TIMEOUT;
    TerminalState& t = terminals_[size_t(index)];
    if (code == req::Poll) t.ackToSend = false;  // the poll names the last record acknowledged
    else flushAcknowledgement(index);

    Frame request;
    request.address = uint8_t(letter);
    request.sequence = nextSequence(index);
    request.code = code;
    request.setPayload(payload, size);
    uint8_t wire[kMaxFrame];
    const size_t wireSize = encodeFrame(request, wire);

    // On a line that can tell when an answer has begun, silence ends a try early and an answer
    // on its way keeps it open as long as its own length says (see waitForAnswer).
    const int firstByteMs = transport_->firstByteTimeoutMs(wireSize);
    int budgetMs = overrideMs_;
    if (budgetMs <= 0)
        budgetMs = firstByteMs > 0 ? kSilentTries * firstByteMs : transport_->callBudgetMs(wireSize + kMaxFrame);
    auto deadline = Clock::now() + std::chrono::milliseconds(budgetMs);
    // The line's own budget counts silence: time spent taking in an answer that then proved
    // broken (a long frame with a bad CRC takes seconds at 1200 bit/s) is given back, so that
    // such an answer still leaves room for the repetitions. A Tarvex_DelayEx budget is the
    // caller's whole time and stays as it is.
    const bool budgetCountsSilence = firstByteMs > 0 && overrideMs_ <= 0;
    ++stats_.requests;

    // Whatever is still on the line answers an earlier request: it has no meaning now.
    transport_->discardInput();
    decoder_.reset();

    for (int sent = 0; sent < kMaxTransmissions; ++sent) {
        if (sent > 0) ++stats_.retransmissions;
        if (!transport_->write(wire, wireSize)) break;
        Try attempt;
        attempt.sentAt = Clock::now();
        const bool last = sent == kMaxTransmissions - 1;
        if (firstByteMs > 0) {
            // Every try gets its whole quiet wait (a new one starts only before the deadline);
            // the last one waits out the budget, which matters when Tarvex_DelayEx set it.
            attempt.quietEnd = attempt.sentAt + std::chrono::milliseconds(firstByteMs);
            if (last) attempt.quietEnd = std::max(attempt.quietEnd, deadline);
            // Never longer than the longest answer starting as late as it may: noise that never
            // stops must not hold the call.
            attempt.longestMs = firstByteMs + transport_->restTimeoutMs(kMaxFrame);
            attempt.cap = std::max(attempt.quietEnd, attempt.sentAt + std::chrono::milliseconds(attempt.longestMs));
            attempt.firstByteMs = firstByteMs;
        } else {
            const int waitMs = retransmitWaitMs(wireSize, budgetMs, sent);
            attempt.quietEnd = attempt.sentAt + std::chrono::milliseconds(waitMs);
            if (last || attempt.quietEnd > deadline) attempt.quietEnd = deadline;
            // An answer that has begun keeps the try open while its bytes keep coming (a
            // terminal behind a slow serial line, a terminal server that sends what it has
            // every few tens of milliseconds), up to the end of the budget: a repetition would
            // only talk over it. Bytes are not lost inside a TCP stream, so a long pause is
            // cheap to wait out; only a false start in noise stalls for good.
            attempt.cap = std::max(attempt.quietEnd, deadline);
            attempt.gapMs = std::max(waitMs, budgetMs / 4);
        }
        const int got = waitForAnswer(request, attempt, answer);
        if (got < 0) {
            ++stats_.timeouts;
            return TARVEX_TIMEOUT;
        }
        if (got > 0) {
            // Only an answer to the first transmission says how long the line takes.
            if (sent == 0 && !attempt.drained) {
                sampleRoundTrip(double(std::chrono::duration_cast<std::chrono::microseconds>(
                                           Clock::now() - attempt.sentAt).count()));
            }
            return answer.code;
        }
        const auto now = Clock::now();
        if (budgetCountsSilence && attempt.heard && now > attempt.quietEnd) deadline += now - attempt.quietEnd;
        if (now >= deadline) break;
    }
    ++stats_.timeouts;
    return TARVEX_TIMEOUT;
}

int Session::waitForAnswer(const Frame& request, Try& attempt, Frame& answer) {
    auto matches = [&](const Frame& f) {
        return f.address == request.address && f.sequence == request.sequence && isAnswerCode(f.code);
    };
    auto end = attempt.quietEnd;
    uint8_t in[512];
    for (;;) {
        const int left = msUntil(end);
        if (left <= 0) break;
        const long n = transport_->read(in, sizeof in, left);
        if (n < 0) return -1;
        if (n == 0) break;
        attempt.heard = true;
        bool found = false, stray = false;
        decoder_.feedAll(in, size_t(n), [&](const Frame& f) {
            if (found) return;
            if (matches(f)) {
                answer = f;
                found = true;
            } else {
                ++stats_.strayFrames;
                stray = true;
            }
        });
        if (found) return 1;
        if (attempt.firstByteMs > 0) {
            // Bytes are coming: wait for what the frame in progress still needs, as its length
            // byte tells. After a whole frame that was not ours (a late answer to an earlier
            // request), the terminal's turn for ours starts only now.
            const auto now = Clock::now();
            auto want = now + std::chrono::milliseconds(transport_->restTimeoutMs(decoder_.missing()));
            if (stray) {
                want = std::max(want, now + std::chrono::milliseconds(attempt.firstByteMs));
                // Once per try the longest answer may start over behind such a frame, so that a
                // repetition does not talk over an answer that was queued behind it.
                if (!attempt.capRenewed) {
                    attempt.cap = std::max(attempt.cap, now + std::chrono::milliseconds(attempt.longestMs));
                    attempt.capRenewed = true;
                }
            }
            end = std::min(std::max(end, want), attempt.cap);
        } else if (decoder_.missing() > 0) {
            end = std::min(std::max(end, Clock::now() + std::chrono::milliseconds(attempt.gapMs)), attempt.cap);
        }
    }
    // The line is quiet: an answer may sit behind a false start that noise left in the buffer.
    Frame f;
    while (decoder_.drain(f)) {
        if (matches(f)) {
            answer = f;
            attempt.drained = true;
            return 1;
        }
        ++stats_.strayFrames;
    }
    return 0;
}

void Session::flushAcknowledgement(int index) {
    if (terminals_[size_t(index)].ackToSend) acknowledgeRecords(index);
}

int Session::acknowledgeRecords(int index) {
    TerminalState& t = terminals_[size_t(index)];
    t.ackToSend = false;
    // With the epoch the id belongs to, when the terminal told one: should it have started its
    // count afresh meanwhile, the id names none of its new records.
    Frame f;
    f.appendU16(t.ackedRecordId);
    if (t.epoch != 0) f.appendU32(t.epoch);
    return notify(addressLetter(index), req::Ack, f.data(), f.length);
}

int Session::notify(char letter, uint8_t code, const uint8_t* payload, size_t size) {
    const int index = addressIndex(uint8_t(letter));
    if (index < 0 || size > kMaxPayload) return TARVEX_ERROR;
    if (!isOpen() || !transport_->reachesTerminals()) return TARVEX_TIMEOUT;
    if (code != req::Ack) flushAcknowledgement(index);
    Frame f;
    f.address = uint8_t(letter);
    f.sequence = nextSequence(index);
    f.code = code;
    f.setPayload(payload, size);
    uint8_t wire[kMaxFrame];
    const size_t n = encodeFrame(f, wire);
    return transport_->write(wire, n) ? TARVEX_ACK : TARVEX_TIMEOUT;
}

}  // namespace tarvex::link
