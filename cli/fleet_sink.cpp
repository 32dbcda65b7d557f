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
    const store::Incoming in = IncomingOf(key, bytes, length);
    for (const store::Incoming& p : pending_)
        if (p.address == in.address && p.id == in.id && p.epoch == in.epoch && p.bytes == in.bytes) return true;
    return db_.holds(lease_, in).value_or(false);
}

bool StoreSink::keep(const ops::RecordKey& key, const std::uint8_t* bytes, std::size_t length) {
    if (fenced_) return false;
    pending_.push_back(IncomingOf(key, bytes, length));
    return true;
}

bool StoreSink::sync() {
    if (pending_.empty()) return !fenced_;
    const store::CommitResult c = db_.commit(lease_, pending_);
    pending_.clear();
    if (c.outcome != store::Commit::Done) {
        fenced_ = c.outcome == store::Commit::Fenced;
        error_ = c.error;
        return false;
    }
    for (bool known : c.known)
        if (!known) ++stored_;
    return true;
}

}  // namespace cli
