// A file copy between the PC and a terminal once the terminal has opened its file: the shared
// copy steps (ops::CopyRun) run one after the other with the window's pacing (a block starts
// 50 ms after the end of the one before) and the window's answer time-out for copies.
#pragma once

#include "ops/copy_run.h"
#include "progress.h"

#include "tarvex.h"

#include <cstdint>
#include <string>

namespace cli {

// The answer wait of the link while a copy runs, in ms, as the progress window sets it.
inline constexpr int32_t kCopyAnswerTimeoutMs = 7500;
// The gap between the end of one block and the start of the next.
inline constexpr uint32_t kBlockGapMs = 50;
// Steps in a row that moved nothing (a refused block, no data, a refused close) after which a
// copy is given up: at the window a person presses "Stop"; here nobody is watching.
inline constexpr int kStalledStepLimit = 20;

// The rules of a copy here: the limit above, and on giving up a download's terminal file closed.
inline ops::CopyRules CopyRulesOfCli() { return {kStalledStepLimit, ops::GiveUpAction::Close}; }

struct CopyResult {
    ops::CopyRun::Outcome end = ops::CopyRun::Outcome::Done;
    bool stopped = false;  // a stop was asked of the run (a download's terminal file closed)
    int32_t done = 0;
    std::string reason;    // what went wrong, when it did not end Done
    bool whole() const { return !stopped && end == ops::CopyRun::Outcome::Done; }
};

// Runs copy to its end, or until a stop is asked.
CopyResult RunCopy(TarvexContext* ctx, ops::CopyRun& copy, Progress& progress);

}  // namespace cli
