// One file copied between the PC and a terminal: the checks before it, opening the terminal
// file, and the block steps that the progress window runs on its ticks.
#pragma once

#include "ops/terminal_files.h"

#include "tarvex.h"

#include <cstdint>
#include <cstdio>
#include <string_view>

namespace ops {

// Download blocks are at most this long; the terminal decides the length of upload blocks.
inline constexpr int kDownloadBlock = 120;

// Tarvex_ESC_G, acknowledged whatever the answer: the third of its three equal fields read as
// the free space in KB; 0 when the answer is not 1 or holds no number there.
int64_t ReadFreeSpaceKb(TarvexContext* ctx, char letter);

// The KB that the old copy takes, rounded up; 0 when it holds no number.
int64_t OldCopyKb(const FileInfoAnswer& oldCopy);

struct DownloadSpace {
    int64_t freeKb = 0;
    FileInfoAnswer oldCopy;     // Tarvex_ESC_J of the name, acknowledged whatever the answer
    int64_t availableBytes = 0; // (free KB + the old copy's KB) x 1024
};

// The free space a download can use: the drive's free space plus what the old copy frees.
DownloadSpace CheckDownloadSpace(TarvexContext* ctx, char letter, std::string_view name);

// Tarvex_ESC_L (download), acknowledged whatever the answer; 4 means ready.
int OpenTerminalFileForWriting(TarvexContext* ctx, char letter, std::string_view name,
                               Pause pause = Pause::AsLineAsks);

// Tarvex_ESC_U (upload), acknowledged whatever the answer; 2 is taken as 4 (ready).
int OpenTerminalFileForReading(TarvexContext* ctx, char letter, std::string_view name,
                               Pause pause = Pause::AsLineAsks);

// The upload's total: the information text read as a number, -1 when it holds none.
int32_t UploadTotal(const FileInfoAnswer& info);

// Tarvex_ESC_G, acknowledged whatever the answer: the first of its three fields, the drive's
// whole size in KB; 0 when the answer is not 1 or holds no number there.
int64_t ReadDriveSizeKb(TarvexContext* ctx, char letter);

// How much an upload may bring: the total the terminal announced, or, when it announced none
// (-1), what its drive can hold at all (asked with Tarvex_ESC_G; the most a copy counts when
// the terminal tells no size either). Asked before the terminal file is opened.
int64_t UploadBound(TarvexContext* ctx, char letter, int32_t total);

// Sends a local file to an open terminal file, one block per step.
class DownloadTransfer {
public:
    enum class Step {
        Sent,          // a block was taken, done moved on
        Refused,       // the block was not taken; the next step sends it again
        ReadFailed,    // the local file gave fewer bytes than it should: stop
        Closed,        // all sent and the terminal file closed
        CloseRefused,  // all sent, the close was not taken; the next step closes again
    };

    DownloadTransfer(TarvexContext* ctx, char letter, std::FILE* file, int32_t total);

    Step step();
    // Closes the terminal file (Tarvex_ESC_Z) after "Stop" or a failed read.
    int close();
    // Gives the copy up after too many failed steps: rejects the last answer and closes the
    // terminal file, so that the terminal does not keep a half-written file open (in use).
    int giveUp();

    int32_t done() const { return done_; }
    int32_t total() const { return total_; }
    // Failed steps since the last one that moved the copy on. A lossy line costs a block a few
    // tries; only a run of failures says that the terminal has gone.
    int failures() const { return failures_; }

private:
    Step counted(Step step);

    TarvexContext* ctx_;
    char letter_;
    std::FILE* file_;
    int32_t total_;
    int32_t done_ = 0;
    int failures_ = 0;
};

// Receives an open terminal file into a local file, one block per step.
class UploadTransfer {
public:
    enum class Step {
        Received,     // a block was written and acknowledged
        WriteFailed,  // the local file took fewer bytes; the block was rejected: stop
        Finished,     // the terminal reported the end of the file
        NoData,       // no block this time; the next step asks again
        TooLong,      // the block goes beyond the bound (the size announced, or the drive's size
                      // when none was): rejected, not written: stop
        TooShort,     // the terminal reported the end before the size it announced: stop
    };

    // pause: the acknowledge pause after each ACK/NAK (the plug-ins make none). bound: the
    // bytes a file of unknown total (-1) may bring at most (UploadBound); a known total is its
    // own bound.
    UploadTransfer(TarvexContext* ctx, char letter, std::FILE* file, int32_t total,
                   Pause pause = Pause::AsLineAsks, int64_t bound = kUnknownSizeBound);

    // The bound of a file of unknown size when nothing else bounds it: the most a copy counts.
    static constexpr int64_t kUnknownSizeBound = INT32_MAX;

    Step step();
    // Gives the copy up after too many failed steps: rejects the last answer.
    int giveUp();

    int32_t done() const { return done_; }
    int32_t total() const { return total_; }
    int64_t bound() const { return bound_; }
    // Questions without a block since the last block that came.
    int failures() const { return failures_; }

private:
    TarvexContext* ctx_;
    char letter_;
    std::FILE* file_;
    int32_t total_;
    int32_t done_ = 0;
    int failures_ = 0;
    Pause pause_;
    int64_t bound_;
};

}  // namespace ops
