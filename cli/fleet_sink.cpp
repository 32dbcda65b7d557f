#include "fleet_sink.h"

#include <chrono>

namespace cli {

namespace {

store::Incoming IncomingOf(const ops::RecordKey& key, const std::uint8_t* bytes, std::size_t length) {
    store::Incoming in;
    in.address = key.letter;
    in.hasId = key.id != 0;
    in.id = key.id;
    in.epoch = key.epoch;
    in.bytes.assign(bytes, bytes + length);
    in.at = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
                .count();
    return in;
}

}  // namespace

bool StoreSink::begin(char) {
    heard_ = false;
    return true;
}

bool StoreSink::holds(const ops::RecordKey& key, const std::uint8_t* bytes, std::size_t length) {
    // Only the first answer of a drain can bring a record again; later ones are asked for by
    // requests that named every record before them. A store that does not answer: the record is
    // kept, and the commit's own guard check keeps it from being stored twice.
    if (heard_ || key.id == 0) return false;
    return db_.holds(lease_, IncomingOf(key, bytes, length)).value_or(false);
}

bool StoreSink::keep(const ops::RecordKey& key, const std::uint8_t* bytes, std::size_t length) {
    if (fenced_) return false;
    const store::CommitResult c = db_.commit(lease_, {IncomingOf(key, bytes, length)});
    if (c.outcome != store::Commit::Done) {
        // Not kept: the drain refuses the record and it stays on the terminal for the next poll.
        fenced_ = c.outcome == store::Commit::Fenced;
        error_ = c.error;
        return false;
    }
    if (!c.known.at(0)) ++stored_;
    return true;
}

}  // namespace cli
