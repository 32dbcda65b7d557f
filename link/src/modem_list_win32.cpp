// The modem calls' list on Windows: the window handle of a list box, as Windows callers pass it.
// Each line sent and received is added at the end of the list and scrolled into view.
#include "tarvex.h"

#include <windows.h>

namespace {

void TARVEX_CALL addToListBox(void* target, const char* text) {
    HWND list = static_cast<HWND>(target);
    const LRESULT at = SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    if (at >= 0) SendMessageA(list, LB_SETTOPINDEX, static_cast<WPARAM>(at), 0);
}

// A display that writes into the list box; none for a null handle or one that is no window.
struct ListDisplay {
    explicit ListDisplay(TarvexModemList list) : display{addToListBox, list} {}
    TarvexDisplay* get() { return display.target && IsWindow(static_cast<HWND>(display.target)) ? &display : nullptr; }
    TarvexDisplay display;
};

}  // namespace

extern "C" {

int TARVEX_CALL Tarvex_ModemInit(TarvexContext* ctx, int timeoutMs, TarvexModemList list, char* reply, int replySize,
                     const char* init) {
    ListDisplay d(list);
    return Tarvex_ModemInitDisplay(ctx, timeoutMs, d.get(), reply, replySize, init);
}

int TARVEX_CALL Tarvex_ModemDial(TarvexContext* ctx, int timeoutMs, TarvexModemList list, char* reply, int replySize,
                     const char* dial, const char* number) {
    ListDisplay d(list);
    return Tarvex_ModemDialDisplay(ctx, timeoutMs, d.get(), reply, replySize, dial, number);
}

int TARVEX_CALL Tarvex_ModemHangUp(TarvexContext* ctx, int timeoutMs, TarvexModemList list, char* reply, int replySize,
                       const char* hangup) {
    ListDisplay d(list);
    return Tarvex_ModemHangUpDisplay(ctx, timeoutMs, d.get(), reply, replySize, hangup);
}

}  // extern "C"
