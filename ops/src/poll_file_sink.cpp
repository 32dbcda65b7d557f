#include "ops/poll_file_sink.h"

namespace ops {

PollFileSink::PollFileSink(PollFile& file, LockHolder me, const std::filesystem::path& ledgerFolder, int waitMs)
    : file_(file), me_(std::move(me)), ledgerFolder_(ledgerFolder), waitMs_(waitMs) {}

bool PollFileSink::begin(char letter) {
    held_ = false;
    switch (file_.lock(waitMs_, me_)) {
        case PollFile::Lock::Taken: break;
        case PollFile::Lock::Held:
            held_ = true;
            error_ = file_.error();
            return false;
        case PollFile::Lock::Failed:
            error_ = "the poll file " + file_.path() + " cannot be locked: " + file_.error();
            return false;
    }
    // Another program may have polled into the file since this one last held it.
    if (!ledger_)
        ledger_ = ledgerFolder_.empty() ? std::make_unique<PollLedger>(file_.path(), file_.identity())
                                        : std::make_unique<PollLedger>(file_.path(), file_.identity(), ledgerFolder_);
    else
        ledger_->reload();
    // What stood there is replaced by a ledger that starts empty: said like a ledger that
    // cannot be written.
    if (!ledger_->readError().empty() && !readWarned_) {
        readWarned_ = true;
        warning_ = ledger_->readError() + "; records sent again after a line drop may be written twice";
    }
    ledger_->beginDrain(letter);
    return true;
}

bool PollFileSink::holds(const RecordKey& key, const std::uint8_t* bytes, std::size_t length) {
    return ledger_ && ledger_->holds(key, bytes, length);
}

bool PollFileSink::keep(const RecordKey& key, const std::uint8_t* bytes, std::size_t length) {
    if (!file_.append(bytes, length)) {
        error_ = "File write: " + file_.path() + ": " + file_.error();
        return false;
    }
    if (ledger_) ledger_->note(key, bytes, length, file_.size());
    return true;
}

bool PollFileSink::sync() {
    // The two files go to the disk side by side: the system commits both in one go, and a drain
    // waits for one disk round trip per answer instead of two.
    if (ledger_) ledgerSide_.start([this] { return ledger_->sync(); });
    const bool fileSynced = file_.sync();
    const bool ledgerOk = !ledger_ || ledgerSide_.wait();
    if (!fileSynced) {
        error_ = "File write: " + file_.path() + ": " + file_.error();
        return false;
    }
    // The ledger only guards against doubles: a fault there is told, and polling goes on (the
    // records are on disk, or still on the terminal).
    if (!ledgerOk && !warned_) {
        warned_ = true;
        warning_ = ledger_->error() + "; records sent again after a line drop may be written twice";
    }
    return true;
}

void PollFileSink::heard(char letter) {
    if (ledger_) ledger_->heard(letter);
}

void PollFileSink::end(char) {
    if (ledger_ && !ledger_->sync() && !warned_) {
        warned_ = true;
        warning_ = ledger_->error() + "; records sent again after a line drop may be written twice";
    }
    file_.unlock();
}

std::string PollFileSink::takeWarning() {
    std::string w;
    w.swap(warning_);
    return w;
}

}  // namespace ops
