// Polling the terminals of a line for their transaction records: which address a tick polls
// (passes over the addresses, counting the silent ones), and one tick's drain of an address into
// the poll data file. The window runs one tick per timer period; a command-line driver can run
// the same steps in a loop.
#pragma once

#include "core/address.h"
#include "core/config_block.h"
#include "ops/acknowledge.h"
#include "ops/record_sink.h"

#include "tarvex.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

namespace ops {

// Room given to Tarvex_POLL for one record: a record is at most 255 bytes as the terminals
// count it (the link library hands out at most TARVEX_MAX_RECORD of them).
inline constexpr int kPollRecordRoom = 255;

// Passes without a record or an end-of-records answer, in a row, after which polling ends.
inline constexpr int kSilentPassLimit = 8;

// How many times in a row one address is asked again after an answer other than a record, the
// end of records or a time-out (an error, a length the room cannot take) before its drain gives
// up for this tick. Each ask is one more blocking call on the window's thread; after these the
// tick ends, so "Stop" is never held off for long, and the address comes again next pass.
inline constexpr int kPollRetryLimit = 3;

// The poll position state of one polling run: the range of address indices polled, the
// position (it runs past 31 and is folded back), the answers in this pass and the silent passes
// in a row.
class PollPasses {
public:
    // first..last: 0..31 for every terminal, or one index for the current one only. An index
    // outside 0..31 polls nothing (each enabled address still takes its tick).
    PollPasses(int first, int last) : first_(first), last_(last) {}
    static PollPasses All() { return PollPasses(0, core::kAddressCount - 1); }
    static PollPasses Only(int index) { return PollPasses(index, index); }

    struct Tick {
        enum Kind {
            Poll,    // drain the address at index
            Idle,    // an enabled address outside the range: its tick passes doing nothing
            Silent,  // the silent-pass limit is reached: polling ends
        } kind;
        int index;   // the address index (0..31) for Poll and Idle; -1 for Silent
    };

    // Steps 1 to 3 of a tick over the address flags (32 of them, index order): passes the
    // disabled addresses, ends a pass when the position has run past the last address, and
    // folds the position back. With no address enabled at all, every tick ends a silent pass.
    Tick begin(const core::Int32LE* addressFlags);
    // Counts answers (records and end-of-records) of the address just polled.
    void answered(int count) { answers_ += count; }
    // The position moves on by one at the end of every tick that did not end polling.
    void advance() { ++position_; }
    // The address at index is polled no more in this run (a confused terminal): its ticks pass
    // doing nothing.
    void exclude(int index) {
        if (index >= 0 && index < core::kAddressCount) excluded_ |= 1u << index;
    }

    int position() const { return position_; }
    int answers() const { return answers_; }
    int silentPasses() const { return silent_; }
    int completedPasses() const { return passes_; }
    bool inRange(int index) const {
        return index >= first_ && index <= last_ && !(index >= 0 && index < 32 && (excluded_ >> index & 1u));
    }

private:
    void endPass();

    int first_;
    int last_;
    int position_ = 0;
    int answers_ = 0;
    int silent_ = 0;
    int passes_ = 0;
    std::uint32_t excluded_ = 0;
};

// What the History says of a terminal whose drain ended as Confused.
inline constexpr const char* kConfusedText =
    "confused terminal: its queue epoch changed again within one poll, its records stay on it";

// How one address's drain ended.
enum class DrainEnd {
    EndOfRecords,  // "<EOT>", acknowledged
    TimedOut,      // "<TIMEOUT>": the terminal did not answer
    WriteFailed,   // a record could not be written whole; it was rejected and stays on the terminal
    GaveUp,        // still another answer after kPollRetryLimit asks again
    Confused,      // the terminal's queue epoch changed again within the drain: it sends the same
                   // records under ever new counts; the record is refused and the drain ends
    FileHeld,      // another program held the poll file past the wait: nothing was asked
};

struct DrainResult {
    DrainEnd end = DrainEnd::TimedOut;
    int answers = 0;   // records and end-of-records answers, as the pass counts them
    int records = 0;   // records written and acknowledged
    int known = 0;     // records the poll file already held (sent again): acknowledged, not written
    int lastStatus = 0;
    bool stopped = false;  // the stop flag was up before a request: nothing more was asked
    std::string error;     // WriteFailed, FileHeld: what the sink said
    std::string warning;   // a fault told once that cost no record (the ledger cannot be written)
};

// Called for each record after it was written and acknowledged, with its bytes as received.
using RecordSeen = std::function<void(const std::uint8_t* bytes, std::size_t length)>;

// Asks the terminal at letter for records until it reports the end of them or does not answer.
// Each record goes to the sink exactly as received and is acknowledged; before every request
// that tells the terminal of acknowledged records (one per answer frame, and before the drain
// ends) the sink makes them durable, so a record leaves the terminal only once it is on disk. A
// record the sink already holds (sent again after a lost acknowledgement) is acknowledged and not
// kept again. A record the sink cannot keep is rejected with Tarvex_NAK, and the drain ends there.
// A stop asked for takes effect before the next request.
DrainResult DrainAddress(TarvexContext* ctx, char letter, RecordSink& sink, const RecordSeen& onRecord,
                         Pause pause = Pause::AsLineAsks, const std::atomic<bool>* stop = nullptr);

// What one tick did: its place in the passes and, for a polled address, the drain.
struct PollStep {
    PollPasses::Tick tick;
    DrainResult drain;  // answers 0 and no status unless tick.kind is Poll
    bool ended() const { return tick.kind == PollPasses::Tick::Silent; }
};

// One tick of polling: the next address by the passes; when it lies in the range, onAddress
// sees its letter, then it is drained into the sink; a confused terminal is excluded from the
// passes that follow. The position moves on unless polling ended.
PollStep PollTick(PollPasses& passes, TarvexContext* ctx, const core::Int32LE* addressFlags,
                  RecordSink& sink, const std::function<void(char letter)>& onAddress,
                  const RecordSeen& onRecord, Pause pause = Pause::AsLineAsks,
                  const std::atomic<bool>* stop = nullptr);

}  // namespace ops
