// A file copy between the PC and a terminal once the terminal has opened its file: the block
// steps run one after the other with the window's pacing (a block starts 50 ms after the end
// of the one before) and the window's answer time-out for copies.
#pragma once

#include "progress.h"

#include "tarvex.h"

#include <cstdint>
#include <cstdio>

namespace cli {

// The answer wait of the link while a copy runs, in ms, as the progress window sets it.
inline constexpr int32_t kCopyAnswerTimeoutMs = 7500;
// The gap between the end of one block and the start of the next.
inline constexpr uint32_t kBlockGapMs = 50;
// Steps in a row that moved nothing (a refused block, no data, a refused close) after which a
// copy is given up: at the window a person presses "Stop"; here nobody is watching.
inline constexpr int kStalledStepLimit = 20;

enum class CopyEnd {
    Done,        // all of the file went over and the terminal closed its end
    LocalFile,   // the local file could not be read or written
    Stalled,     // the terminal stopped taking or giving blocks
    Stopped,     // a stop was asked of the run (the terminal file closed, as after "Stop")
};

struct CopyResult {
    CopyEnd end = CopyEnd::Done;
    int32_t done = 0;
};

// PC to terminal: file (open for reading) of total bytes.
CopyResult RunDownload(TarvexContext* ctx, char letter, std::FILE* file, int32_t total, Progress& progress);
// Terminal to PC: into file (open for writing); total from the terminal, -1 when unknown.
CopyResult RunUpload(TarvexContext* ctx, char letter, std::FILE* file, int32_t total, Progress& progress);

}  // namespace cli
