/*
 * Walks a terminal's files, querying each one's information between two search steps; a file
 * counts and reaches the callback even when that query fails.
 */
#include "ops/terminal_refresh.h"

namespace ops {

int ListTerminalFiles(TarvexContext* ctx, char letter,
                      const std::function<void(const TerminalFile&)>& onFile, Pause pause) {
    TerminalFileSearch search(ctx, letter);
    TerminalFile file;
    int count = 0;
    while (search.next(file.name)) {
        file.info = QueryFileInfo(ctx, letter, file.name, AcknowledgeInfo::WhenExists, pause);
        ++count;
        if (onFile) onFile(file);
    }
    return count;
}

}  // namespace ops
