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

DrainResult DrainAddress(TarvexContext* ctx, char letter, std::FILE* file, const RecordSeen& onRecord,
                         Pause pause, PollLedger* ledger, const std::atomic<bool>* stop) {
    DrainResult result;
    int otherAnswers = 0;
    // One byte beyond the room, so the buffer holds a record of the full room and nothing
    // the library reports can reach past it.
    std::uint8_t record[kPollRecordRoom + 1];
    for (;;) {
        // A stop asked for while the drain runs takes effect before the next request: the
        // records so far are written and acknowledged, the rest stay on the terminal.
        if (stop && stop->load()) {
            result.stopped = true;
            result.end = DrainEnd::GaveUp;
            return result;
        }
        std::uint8_t length = kPollRecordRoom;
        const int status = Tarvex_POLL(ctx, letter, record, &length);
        result.lastStatus = status;
        switch (status) {
            case TARVEX_OK: {
                ++result.answers;
                otherAnswers = 0;
                const std::size_t n = length;
                std::uint16_t id = 0;
                std::uint32_t epoch = 0;
                const bool haveId = ledger && Tarvex_RecordId(ctx, letter, &id, &epoch) == TARVEX_OK;
                if (haveId && ledger->holds(letter, id, epoch, record, n)) {
                    AcknowledgeAnswer(ctx, letter, pause);
                    ++result.known;
                    break;
                }
                if (haveId) ledger->note(letter, id, epoch, record, n);
                const std::size_t written = n == 0 ? 0 : std::fwrite(record, 1, n, file);
                // Flushed before the acknowledgement: once acknowledged the record is gone from
                // the terminal, so a full disk must show here and not at the close.
                if (written != n || std::fflush(file) != 0) {
                    RejectAnswer(ctx, letter, pause);
                    result.end = DrainEnd::WriteFailed;
                    return result;
                }
                AcknowledgeAnswer(ctx, letter, pause);
                ++result.records;
                if (onRecord) onRecord(record, n);
                break;
            }
            case TARVEX_EOT:
                ++result.answers;
                AcknowledgeAnswer(ctx, letter, pause);
                result.end = DrainEnd::EndOfRecords;
                return result;
            case TARVEX_TIMEOUT:
                result.end = DrainEnd::TimedOut;
                return result;
            default:
                if (++otherAnswers > kPollRetryLimit) {
                    result.end = DrainEnd::GaveUp;
                    return result;
                }
                break;
        }
    }
}

PollStep PollTick(PollPasses& passes, TarvexContext* ctx, const core::Int32LE* addressFlags,
                  std::FILE* file, const std::function<void(char letter)>& onAddress,
                  const RecordSeen& onRecord, Pause pause, PollLedger* ledger,
                  const std::atomic<bool>* stop) {
    PollStep step{passes.begin(addressFlags), {}};
    if (step.ended()) return step;
    if (step.tick.kind == PollPasses::Tick::Poll) {
        const char letter = core::AddressLetter(step.tick.index);
        if (onAddress) onAddress(letter);
        step.drain = DrainAddress(ctx, letter, file, onRecord, pause, ledger, stop);
        passes.answered(step.drain.answers);
    }
    passes.advance();
    return step;
}

}  // namespace ops
