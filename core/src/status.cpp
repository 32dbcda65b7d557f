/*
 * Maps codes 1 to 9 and 128 to 130 to fixed labels, so 129 gives "<LENGTH>"; other codes give a
 * null pointer.
 */
#include "core/status.h"

namespace core {

const char* StatusText(int code) {
    static const char* const low[] = {"<OK>", "<EOT>", "<EOF>", "<ACK>", "<NAK>",
                                      "<YES>", "<NO>", "<USE>", "<NONE>"};
    static const char* const high[] = {"<ERROR>", "<LENGTH>", "<TIMEOUT>"};
    if (code >= 1 && code <= 9) return low[code - 1];
    if (code >= 128 && code <= 130) return high[code - 128];
    return nullptr;
}

}  // namespace core
