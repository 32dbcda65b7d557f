// The link library's C entry points. Until the transports land, a context can be initialised
// and released, and every other call answers as a line that is not open does.
#include "tarvex.h"

#include <cstring>

namespace {
// Result of Tarvex_ACK through Tarvex_DBG. Their parameters are unnamed and untouched, so after
// this result output buffers and length bytes still hold what the caller left there.
constexpr int kNotOpen = TARVEX_TIMEOUT;
}

extern "C" {

// Wipes the context without reading it, so uninitialised memory is accepted and a repeated call
// simply clears it again.
int Tarvex_Init(TarvexContext* ctx) {
    if (!ctx) return 0;
    std::memset(ctx, 0, sizeof *ctx);
    return 1;
}
// Nothing here stores an owned pointer in the context, so zeroing is the whole release and a
// second call is harmless.
int Tarvex_Done(TarvexContext* ctx) {
    if (!ctx) return 0;
    std::memset(ctx, 0, sizeof *ctx);
    return 1;
}
int Tarvex_SetupEx(TarvexContext*, int, char, char, char) { return 0; }
int Tarvex_TcpIp(TarvexContext*, const char*, const char*, const char*) { return 0; }
int Tarvex_Connect(TarvexContext*) { return 0; }
// Succeeds even for a null context, unlike Tarvex_Init and Tarvex_Done, which answer 0 there.
int Tarvex_Disconnect(TarvexContext* ctx) { if (ctx) ctx->lineOpen = 0; return 1; }
int Tarvex_ModemInit(TarvexContext*, int, TarvexDisplay*, char*, int, const char*) { return 0; }
int Tarvex_ModemDial(TarvexContext*, int, TarvexDisplay*, char*, int, const char*, const char*) { return 0; }
int Tarvex_ModemHangUp(TarvexContext*, int, TarvexDisplay*, char*, int, const char*) { return 0; }
int Tarvex_ModemATCmd(TarvexContext*, const char*) { return 0; }
// Ends the caller's buffer at once so it reads as an empty string; with n of 0 there is no room
// even for the terminator.
int Tarvex_ModemEcho(TarvexContext*, char* b, int n) { if (b && n > 0) b[0] = 0; return 0; }
int Tarvex_ACK(TarvexContext*, char) { return kNotOpen; }
int Tarvex_NAK(TarvexContext*, char) { return kNotOpen; }
int Tarvex_ESC_A(TarvexContext*, char) { return kNotOpen; }
int Tarvex_BELL(TarvexContext*, char) { return kNotOpen; }
int Tarvex_ESC_9(TarvexContext*, char, char*, uint8_t*) { return kNotOpen; }
int Tarvex_GetVersion(TarvexContext*, char, char*, uint8_t*) { return kNotOpen; }
int Tarvex_FindFirst(TarvexContext*, char, TarvexSearch*, char*, uint8_t*) { return kNotOpen; }
int Tarvex_FindNext(TarvexContext*, char, TarvexSearch*, char*, uint8_t*) { return kNotOpen; }
int Tarvex_ESC_J(TarvexContext*, char, char*, uint8_t*) { return kNotOpen; }
int Tarvex_ESC_E(TarvexContext*, char, const char*, uint8_t) { return kNotOpen; }
int Tarvex_ESC_X(TarvexContext*, char, const char*, uint8_t) { return kNotOpen; }
int Tarvex_ESC_L(TarvexContext*, char, const char*, uint8_t) { return kNotOpen; }
int Tarvex_ESC_U(TarvexContext*, char, const char*, uint8_t) { return kNotOpen; }
int Tarvex_ESC_Y(TarvexContext*, char, uint8_t*, uint8_t*) { return kNotOpen; }
int Tarvex_ESC_Z(TarvexContext*, char) { return kNotOpen; }
int Tarvex_ESC_G(TarvexContext*, char, char*, uint8_t*) { return kNotOpen; }
int Tarvex_ESC_M(TarvexContext*, char, const char*) { return kNotOpen; }
int Tarvex_ESC_C(TarvexContext*, char, const uint8_t*, uint8_t) { return kNotOpen; }
int Tarvex_ESC_V(TarvexContext*, char, const uint8_t*, uint8_t) { return kNotOpen; }
int Tarvex_POLL(TarvexContext*, char, uint8_t*, uint8_t*) { return kNotOpen; }
int Tarvex_DBG(TarvexContext*, char, uint8_t*, uint8_t*) { return kNotOpen; }
// 0 means no transfer was started; the bulk descriptor and its buffer are not touched.
int Tarvex_UpLoadEx(TarvexContext*, char, int, int, const char*, int, TarvexBulk*) { return 0; }
int Tarvex_DnLoadEx(TarvexContext*, char, int, int, const char*, int, TarvexBulk*) { return 0; }
// Either counter may be null. The answer is 2, not the 1 that stands for a running transfer in
// api_bulk.cpp, so a caller that waits while it reads 1 stops immediately.
int Tarvex_StLoad(TarvexContext*, int, int32_t* s, int32_t* r) { if (s) *s = 0; if (r) *r = 0; return 2; }
// With no transfer to release there is nothing that could fail, hence 1.
int Tarvex_Delay(TarvexContext*, int) { return 1; }
int Tarvex_DelayEx(TarvexContext*, int32_t*) { return 0; }

}  // extern "C"
