// The file listing of one terminal, as the terminal refresh walks it.
#pragma once

#include "ops/terminal_files.h"

#include <functional>
#include <string>

namespace ops {

struct TerminalFile {
    std::string name;
    FileInfoAnswer info;  // status 6 or 8 with the information text, else no information
};

// Walks the terminal's files with Tarvex_FindFirst / Tarvex_FindNext and asks Tarvex_ESC_J for
// each one, acknowledging an answer that reports the file. onFile sees every file in the order
// the terminal gives them, before the next one is asked, so a window can show it at once.
// Returns the number of files.
int ListTerminalFiles(TarvexContext* ctx, char letter,
                      const std::function<void(const TerminalFile&)>& onFile,
                      Pause pause = Pause::AsLineAsks);

}  // namespace ops
