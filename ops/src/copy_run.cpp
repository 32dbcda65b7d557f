/*
 * Runs one file copy block by block, either a download to the terminal or an upload from it.
 * Download and Upload each fill one of the two transfers, and step advances the one that is set
 * and translates its result into an Outcome. Failed blocks pass through failed, which chooses
 * between another try and giving up. After Moved or Retrying the caller may step again; the other
 * outcomes end the copy, and reason puts the unsuccessful ones into words.
 */
#include "ops/copy_run.h"

namespace ops {

CopyRun CopyRun::Download(TarvexContext* ctx, char letter, std::FILE* file, int32_t total, CopyRules rules) {
    CopyRun run(rules);
    run.download_.emplace(ctx, letter, file, total);
    return run;
}

CopyRun CopyRun::Upload(TarvexContext* ctx, char letter, std::FILE* file, int32_t total, int64_t bound,
                        CopyRules rules, Pause pause) {
    CopyRun run(rules);
    run.upload_.emplace(ctx, letter, file, total, pause, bound);
    return run;
}

// With a retryLimit of 3, a failure count of 2 still returns Retrying and a count of 3 gives up.
CopyRun::Outcome CopyRun::failed() {
    // A lossy line costs a block a few tries, and the copy goes on from its offset; only a run
    // of failures says that the terminal has gone.
    if (rules_.retryLimit == CopyRules::kNoRetryLimit || failures() < rules_.retryLimit) return Outcome::Retrying;
    // A download is ended on the terminal under either rule, by a reject or a plain close; an
    // upload is told only under RejectAndClose.
    if (download_) {
        if (rules_.giveUp == GiveUpAction::RejectAndClose)
            download_->giveUp();
        else
            download_->close();
    } else if (rules_.giveUp == GiveUpAction::RejectAndClose) {
        upload_->giveUp();
    }
    return Outcome::GaveUp;
}

CopyRun::Outcome CopyRun::step() {
    if (download_) {
        using Step = DownloadTransfer::Step;
        switch (download_->step()) {
            case Step::Sent: return Outcome::Moved;
            case Step::Closed: return Outcome::Done;
            case Step::ReadFailed:
                // The terminal does not keep a half-written file open (in use).
                download_->close();
                return Outcome::LocalFailed;
            // A refused close falls under the same retry limit as a refused block.
            case Step::Refused:
            case Step::CloseRefused: return failed();
        }
        // Reached only by a step value without a case above; the retry limit is not asked for it.
        return Outcome::Retrying;
    }
    using Step = UploadTransfer::Step;
    switch (upload_->step()) {
        case Step::Received: return Outcome::Moved;
        case Step::Finished: return Outcome::Done;
        case Step::WriteFailed: return Outcome::LocalFailed;
        case Step::TooLong: return Outcome::TooLong;
        case Step::TooShort: return Outcome::TooShort;
        case Step::NoData: return failed();
    }
    return Outcome::Retrying;
}

// Only a download has a file to close on the terminal, so stopping an upload sends nothing.
void CopyRun::stop() {
    if (download_) download_->close();
}

std::string CopyRun::reason(Outcome outcome) const {
    const bool down = isDownload();
    switch (outcome) {
        case Outcome::LocalFailed: return down ? "the local file could not be read" : "the local file could not be written";
        case Outcome::GaveUp: return down ? "the terminal stopped taking blocks" : "the terminal stopped sending";
        case Outcome::TooLong:
            if (total() >= 0)
                return "the terminal sent more than the " + std::to_string(total()) + " bytes it announced";
            // Of step's results only an upload's can be TooLong, so upload_ is set here. A
            // negative total means that no size was announced, which leaves the bound as the
            // figure to quote.
            return "the terminal sent more than its drive holds (" + std::to_string(upload_->bound()) + " bytes)";
        case Outcome::TooShort:
            return "the file ended at " + std::to_string(done()) + " of the " + std::to_string(total()) +
                   " bytes the terminal announced";
        // These are no failures, so they fall through to the empty text.
        case Outcome::Moved:
        case Outcome::Retrying:
        case Outcome::Done: break;
    }
    return {};
}

}  // namespace ops
