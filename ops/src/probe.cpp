/*
 * Checks that a terminal responds: first a bell, then, if that fails, a one-byte text that must
 * come back unchanged.
 */
#include "ops/probe.h"

namespace ops {

bool ProbeTerminal(TarvexContext* ctx, char letter) {
    int s = Tarvex_BELL(ctx, letter);
    Tarvex_ACK(ctx, letter);
    if (s == TARVEX_OK) return true;

    char buffer[TARVEX_TEXT_ROOM] = {letter};
    uint8_t length = 1;
    s = Tarvex_ESC_9(ctx, letter, buffer, &length);
    Tarvex_ACK(ctx, letter);
    return s == TARVEX_OK && length == 1 && buffer[0] == letter;
}

}  // namespace ops
