// One file copy, step by step, as every program runs it: the host's progress window, the HN700
// tool's copy window and the command line all drive this, and differ only in how many failed
// steps in a row they allow and what they do on the line when they give up. Pacing, the stop
// button and what is shown stay with the caller.
#pragma once

#include "ops/transfer.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

namespace ops {

// What a copy does on the line once its retry limit is reached.
enum class GiveUpAction {
    Close,           // a download closes its terminal file (an upload has nothing to close)
    RejectAndClose,  // the last answer is rejected first (Tarvex_NAK), then as Close
};

struct CopyRules {
    // Failed steps in a row after which the copy gives up; kNoRetryLimit: never (a person
    // watching stops it).
    int retryLimit = kNoRetryLimit;
    GiveUpAction giveUp = GiveUpAction::Close;
    static constexpr int kNoRetryLimit = 0;
};

class CopyRun {
public:
    enum class Outcome {
        Moved,        // a block went over
        Retrying,     // nothing moved; the next step tries again from the same offset
        Done,         // the whole file: the terminal file closed (download) or ended (upload)
        LocalFailed,  // the local file could not be read (download: its terminal file closed)
                      // or written (upload: the block rejected)
        GaveUp,       // the retry limit was reached and the give-up action done
        TooLong,      // upload: more than the size announced, or than the drive holds
        TooShort,     // upload: the terminal ended the file before the size it announced
    };

    // PC to terminal: file (open for reading) of total bytes, the terminal file opened.
    static CopyRun Download(TarvexContext* ctx, char letter, std::FILE* file, int32_t total, CopyRules rules);
    // Terminal to PC into file (open for writing); total as announced (-1: none), bound from
    // UploadBound; pause: the acknowledge pause (the portable terminal makes none).
    static CopyRun Upload(TarvexContext* ctx, char letter, std::FILE* file, int32_t total, int64_t bound,
                          CopyRules rules, Pause pause = Pause::AsLineAsks);

    // One step on the line; any outcome but Moved and Retrying ends the copy.
    Outcome step();
    // What "Stop" does on the line: a download closes its terminal file.
    void stop();

    bool isDownload() const { return download_.has_value(); }
    int32_t done() const { return download_ ? download_->done() : upload_->done(); }
    int32_t total() const { return download_ ? download_->total() : upload_->total(); }
    int failures() const { return download_ ? download_->failures() : upload_->failures(); }

    // What an ending outcome means, for messages and the History ("the terminal sent more than
    // the 2048 bytes it announced"); empty for Moved, Retrying and Done.
    std::string reason(Outcome outcome) const;

private:
    explicit CopyRun(CopyRules rules) : rules_(rules) {}
    Outcome failed();

    CopyRules rules_;
    std::optional<DownloadTransfer> download_;
    std::optional<UploadTransfer> upload_;
};

}  // namespace ops
