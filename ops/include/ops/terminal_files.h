// What a terminal tells about itself and its drive: version text, file names, file information,
// and erasing a file.
#pragma once

#include "ops/acknowledge.h"

#include "tarvex.h"

#include <string>
#include <string_view>

namespace ops {

struct VersionAnswer {
    int status = 0;
    std::string text;  // empty unless status is 1
};

// Tarvex_GetVersion; the text is bounded by what the library reported.
VersionAnswer QueryVersion(TarvexContext* ctx, char letter);

struct FileInfoAnswer {
    int status = 0;
    std::string info;  // the information text (the size in bytes) when the file exists

    bool exists() const { return status == TARVEX_YES || status == TARVEX_USE; }
    bool inUse() const { return status == TARVEX_USE; }
};

// When the answer to Tarvex_ESC_J is acknowledged: the refresh acknowledges only a file that
// exists, the transfer checks acknowledge whatever came back; the portable terminal's checks
// after a transfer acknowledge only a "<YES>", and its waits for a file acknowledge nothing.
enum class AcknowledgeInfo { WhenExists, Always, WhenYes, Never };

// Tarvex_ESC_J for one name. A name longer than a length byte holds is not asked (status 129).
FileInfoAnswer QueryFileInfo(TarvexContext* ctx, char letter, std::string_view name,
                             AcknowledgeInfo when, Pause pause = Pause::AsLineAsks);

// Tarvex_FindFirst, then Tarvex_FindNext with the same search state, one name per call.
class TerminalFileSearch {
public:
    TerminalFileSearch(TarvexContext* ctx, char letter);
    // The next name; false at the end of the list or when the terminal stops answering.
    bool next(std::string& name);
    int status() const { return status_; }

private:
    TarvexContext* ctx_;
    char letter_;
    bool started_ = false;
    int status_ = 0;
    TarvexSearch search_{};
};

// Delete command: Tarvex_ESC_E; an answer 6 is acknowledged (with the pause) and becomes 4.
int DeleteTerminalFile(TarvexContext* ctx, char letter, std::string_view name,
                       Pause pause = Pause::AsLineAsks);

// After a stopped download: Tarvex_ESC_E, acknowledged whatever the answer.
int EraseTerminalFile(TarvexContext* ctx, char letter, std::string_view name);

}  // namespace ops
