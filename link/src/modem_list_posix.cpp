// The modem calls' list on POSIX systems: the display structure itself.
#include "tarvex.h"

extern "C" {

// The list already is what the display call takes, so it goes on unchanged, null included, and
// nothing is built or checked here.
int TARVEX_CALL Tarvex_ModemInit(TarvexContext* ctx, int timeoutMs, TarvexModemList list, char* reply, int replySize,
                     const char* init) {
    return Tarvex_ModemInitDisplay(ctx, timeoutMs, list, reply, replySize, init);
}

// The dial command and the number go on as two separate texts.
int TARVEX_CALL Tarvex_ModemDial(TarvexContext* ctx, int timeoutMs, TarvexModemList list, char* reply, int replySize,
                     const char* dial, const char* number) {
    return Tarvex_ModemDialDisplay(ctx, timeoutMs, list, reply, replySize, dial, number);
}

// The answer comes back unchanged from the display call.
int TARVEX_CALL Tarvex_ModemHangUp(TarvexContext* ctx, int timeoutMs, TarvexModemList list, char* reply, int replySize,
                       const char* hangup) {
    return Tarvex_ModemHangUpDisplay(ctx, timeoutMs, list, reply, replySize, hangup);
}

}  // extern "C"
