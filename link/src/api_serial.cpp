// Serial and modem lines: not carried by this build yet; each set-up call fails, so a caller
// treats such a location as unreachable.
#include "tarvex.h"

extern "C" {

int Tarvex_SetupEx(TarvexContext*, int, char, char, char) { return 0; }
int Tarvex_ModemInit(TarvexContext*, int, TarvexDisplay*, char* reply, int replySize, const char*) {
    if (reply && replySize > 0) reply[0] = 0;
    return 0;
}
int Tarvex_ModemDial(TarvexContext*, int, TarvexDisplay*, char* reply, int replySize, const char*, const char*) {
    if (reply && replySize > 0) reply[0] = 0;
    return 0;
}
int Tarvex_ModemHangUp(TarvexContext*, int, TarvexDisplay*, char* reply, int replySize, const char*) {
    if (reply && replySize > 0) reply[0] = 0;
    return 0;
}
int Tarvex_ModemATCmd(TarvexContext*, const char*) { return 0; }
int Tarvex_ModemEcho(TarvexContext*, char* buffer, int size) {
    if (buffer && size > 0) buffer[0] = 0;
    return 0;
}

}  // extern "C"
