/*
 * Empties one terminal address into the record store, one poll and one commit at a time. The
 * result of the commit decides the reply to the terminal: acknowledge and poll on, or reject and
 * end. The loop also ends on the terminal's end of records, a time-out, too many other answers in
 * a row or a stop, and StoreDrain tells the caller which it was.
 */
#include "fleet_drain.h"

#include "ops/acknowledge.h"

#include <chrono>

namespace cli {

namespace {

store::Micros Now() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

StoreDrain DrainIntoStore(TarvexContext* ctx, char letter, store::Store& db, const store::Lease& lease,
                          const std::function<bool()>& stop) {
    StoreDrain out;
    ops::DrainResult& result = out.drain;
    int otherAnswers = 0;
    std::uint8_t record[ops::kPollRecordRoom + 1];
    for (;;) {
        // An empty std::function would throw when called, so it is tested first. The stopped flag
        // tells this end from the other GaveUp below.
        if (stop && stop()) {
            result.stopped = true;
            result.end = ops::DrainEnd::GaveUp;
            return out;
        }
        // Set again for each poll, because the call replaces the room offered with the length
        // received.
        std::uint8_t length = ops::kPollRecordRoom;
        const int status = Tarvex_POLL(ctx, letter, record, &length);
        result.lastStatus = status;
        switch (status) {
            case TARVEX_OK: {
                ++result.answers;
                otherAnswers = 0;
                store::Incoming in;
                in.address = letter;
                // An id of 0 counts as no id, even when the lookup succeeds.
                in.hasId = Tarvex_RecordId(ctx, letter, &in.id, &in.epoch) == TARVEX_OK && in.id != 0;
                in.bytes.assign(record, record + length);
                in.at = Now();
                // The batch holds one record, which is why known.at(0) below speaks of this one.
                const store::CommitResult c = db.commit(lease, {in});
                if (c.outcome != store::Commit::Done) {
                    // The record stays on the terminal for whoever polls the line next.
                    ops::RejectAnswer(ctx, letter);
                    out.fenced = c.outcome == store::Commit::Fenced;
                    out.error = c.error;
                    result.end = ops::DrainEnd::WriteFailed;
                    return out;
                }
                ops::AcknowledgeAnswer(ctx, letter);
                if (c.known.at(0)) ++result.known;
                else ++result.records;
                break;
            }
            case TARVEX_EOT:
                ++result.answers;
                ops::AcknowledgeAnswer(ctx, letter);
                result.end = ops::DrainEnd::EndOfRecords;
                return out;
            case TARVEX_TIMEOUT:
                result.end = ops::DrainEnd::TimedOut;
                return out;
            default:
                // Counts answers in a row, since a record sets it back to 0; the drain ends on the
                // first one past the limit.
                if (++otherAnswers > ops::kPollRetryLimit) {
                    result.end = ops::DrainEnd::GaveUp;
                    return out;
                }
                break;
        }
    }
}

}  // namespace cli
