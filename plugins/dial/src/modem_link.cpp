/*
 * Binds five Tarvex modem calls to one context, so that callers use plain function members and
 * need not pass the context.
 */
#include "dial/modem_link.h"

namespace dial {

ModemLink TarvexModemLink(TarvexContext& link) {
    // The lambdas hold this pointer, not a copy of the context, so the context must outlive the
    // returned ModemLink.
    TarvexContext* ctx = &link;
    ModemLink m;
    m.echo = [ctx](char* buffer, int size) { return Tarvex_ModemEcho(ctx, buffer, size); };
    m.atCmd = [ctx](const char* command) { return Tarvex_ModemATCmd(ctx, command); };
    m.init = [ctx](int t, TarvexDisplay* d, char* r, int n, const char* text) {
        return Tarvex_ModemInitDisplay(ctx, t, d, r, n, text);
    };
    m.dial = [ctx](int t, TarvexDisplay* d, char* r, int n, const char* text, const char* number) {
        return Tarvex_ModemDialDisplay(ctx, t, d, r, n, text, number);
    };
    m.hangUp = [ctx](int t, TarvexDisplay* d, char* r, int n, const char* text) {
        return Tarvex_ModemHangUpDisplay(ctx, t, d, r, n, text);
    };
    return m;
}

}  // namespace dial
