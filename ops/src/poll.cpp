#include "ops/poll.h"

namespace ops {

void PollPasses::endPass() {
    silent_ = answers_ > 0 ? 0 : silent_ + 1;
    answers_ = 0;
    ++passes_;
}

PollPasses::Tick PollPasses::begin(const core::Int32LE* addressFlags) {
    const auto enabled = [&](int position) { return addressFlags[position % core::kAddressCount] != 0; };
    int skipped = 0;
    while (!enabled(position_)) {
        ++position_;
        if (++skipped == core::kAddressCount) {
            // Nothing to poll on this line: each tick is a pass without answers, so the run
            // ends by silence instead of looking for an address forever.
            position_ = 0;
            endPass();
            if (silent_ >= kSilentPassLimit) return {Tick::Silent, -1};
            return {Tick::Idle, -1};
        }
    }
    if (position_ >= core::kAddressCount) {
        endPass();
        if (silent_ >= kSilentPassLimit) return {Tick::Silent, -1};
    }
    position_ %= core::kAddressCount;
    return {inRange(position_) ? Tick::Poll : Tick::Idle, position_};
}

DrainResult DrainAddress(TarvexContext* ctx, char letter, RecordSink& sink, const RecordSeen& onRecord,
                         Pause pause, const std::atomic<bool>* stop) {
    DrainResult result;
    if (!sink.begin(letter)) {
        result.end = DrainEnd::FileHeld;
        result.error = sink.error();
        result.warning = sink.takeWarning();
        return result;
    }
    bool unsynced = false;   // records kept that the disk may not have yet
    bool asksNext = true;    // the next Tarvex_POLL sends a request (naming what was acknowledged)
    bool answered = false;   // an answer with records came in this drain
    std::uint32_t epoch = 0;  // the terminal's queue epoch as this drain last saw it
    int epochChanges = 0;
    bool syncFailed = false;
    // Before any request that may tell the terminal of acknowledged records. Records not made
    // durable are taken back from the library, which would tell the terminal of them with the
    // next request or when the line closes.
    const auto durable = [&] {
        if (unsynced && !sink.sync()) {
            syncFailed = true;
            Tarvex_ForgetAck(ctx, letter);
        }
        unsynced = false;
        return !syncFailed;
    };
    const auto finish = [&](DrainEnd end) {
        if (!durable() && end != DrainEnd::WriteFailed) end = DrainEnd::WriteFailed;
        result.end = end;
        if (end == DrainEnd::WriteFailed) result.error = sink.error();
        sink.end(letter);
        result.warning = sink.takeWarning();
        return result;
    };
    int otherAnswers = 0;
    // One byte beyond the room, so the buffer holds a record of the full room and nothing
    // the library reports can reach past it.
    std::uint8_t record[kPollRecordRoom + 1];
    for (;;) {
        // A stop asked for while the drain runs takes effect before the next request: the
        // records so far are kept and acknowledged, the rest stay on the terminal.
        if (stop && stop->load()) {
            result.stopped = true;
            return finish(DrainEnd::GaveUp);
        }
        if (asksNext && !durable()) return finish(DrainEnd::WriteFailed);
        std::uint8_t length = kPollRecordRoom;
        const bool asked = asksNext;
        const int status = Tarvex_POLL(ctx, letter, record, &length);
        result.lastStatus = status;
        switch (status) {
            case TARVEX_OK: {
                ++result.answers;
                otherAnswers = 0;
                const std::size_t n = length;
                RecordKey key;
                key.letter = letter;
                if (Tarvex_RecordId(ctx, letter, &key.id, &key.epoch) != TARVEX_OK) key = RecordKey{letter, 0, 0};
                std::uint16_t left = 0;
                asksNext = Tarvex_RecordsLeft(ctx, letter, &left) != TARVEX_OK || left == 0;
                // A later answer of this drain came to a request that named every record kept
                // before it: the terminal has them. (The first answer may follow a reconnect,
                // where the library named none; the sink knows those by their match.)
                if (asked && answered) sink.heard(letter);
                answered = answered || asked;
                if (key.epoch != 0) {
                    if (epoch != 0 && key.epoch != epoch) ++epochChanges;
                    epoch = key.epoch;
                }
                if (epochChanges >= 2) {
                    durable();
                    RejectAnswer(ctx, letter, pause);
                    return finish(DrainEnd::Confused);
                }
                if (sink.holds(key, record, n)) {
                    AcknowledgeAnswer(ctx, letter, pause);
                    ++result.known;
                    break;
                }
                if (!sink.keep(key, record, n)) {
                    // The records before it are made durable first: the rejection is a request,
                    // and the library tells the terminal of them ahead of it.
                    durable();
                    RejectAnswer(ctx, letter, pause);
                    return finish(DrainEnd::WriteFailed);
                }
                unsynced = true;
                AcknowledgeAnswer(ctx, letter, pause);
                ++result.records;
                if (onRecord) onRecord(record, n);
                break;
            }
            case TARVEX_EOT:
                ++result.answers;
                sink.heard(letter);
                AcknowledgeAnswer(ctx, letter, pause);
                return finish(DrainEnd::EndOfRecords);
            case TARVEX_TIMEOUT:
                return finish(DrainEnd::TimedOut);
            default:
                asksNext = true;
                if (++otherAnswers > kPollRetryLimit) return finish(DrainEnd::GaveUp);
                break;
        }
    }
}

PollStep PollTick(PollPasses& passes, TarvexContext* ctx, const core::Int32LE* addressFlags, RecordSink& sink,
                  const std::function<void(char letter)>& onAddress, const RecordSeen& onRecord, Pause pause,
                  const std::atomic<bool>* stop) {
    PollStep step{passes.begin(addressFlags), {}};
    if (step.ended()) return step;
    if (step.tick.kind == PollPasses::Tick::Poll) {
        const char letter = core::AddressLetter(step.tick.index);
        if (onAddress) onAddress(letter);
        step.drain = DrainAddress(ctx, letter, sink, onRecord, pause, stop);
        passes.answered(step.drain.answers);
        if (step.drain.end == DrainEnd::Confused) passes.exclude(step.tick.index);
    }
    passes.advance();
    return step;
}

}  // namespace ops
