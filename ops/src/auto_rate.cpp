/*
 * Converts one-character baud codes to numbers and steps down through the codes worth trying, from
 * 'A' to '2'.
 */
#include "ops/auto_rate.h"

namespace ops {

int BaudCodeValue(char code) {
    if (code >= '0' && code <= '9') return code - '0';
    if (code >= 'A' && code <= 'F') return code - 'A' + 10;
    if (code >= 'a' && code <= 'f') return code - 'a' + 10;
    return -1;
}

bool IsTrialCode(char code) { return (code >= '2' && code <= '9') || code == 'A'; }

// 'A' does not follow '9' in the character set, hence its own case. From '2' the result is '1',
// which IsTrialCode refuses.
char NextTrialCode(char code) { return code == 'A' ? '9' : static_cast<char>(code - 1); }

}  // namespace ops
