/* A C caller of TarvexDll.dll as Windows programs are written against it: the modem calls get the
   window handle of a real list box, and the library adds the modem dialogue to it.
     modem_list_client PORT    the modem line on COM<PORT> (scripts/windows-checks maps the Linux
                               simulator's modem to it)
   Exit 0 when the init, the dial and the hang-up succeeded, each put its lines into the list box
   (CONNECT among them after the dial), and a null or dead handle showed nothing without harm.
   Prints the list box's lines. */
#include "tarvex.h"

#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int fail(const char* what, TarvexContext* ctx) {
    char why[TARVEX_TEXT_ROOM] = "";
    Tarvex_LastError(ctx, why, sizeof why);
    fprintf(stderr, "modem_list_client: %s (%s)\n", what, why);
    return 1;
}

static int lines(HWND list) { return (int)SendMessageA(list, LB_GETCOUNT, 0, 0); }

static int listHas(HWND list, int from, const char* text) {
    char line[512];
    for (int i = from; i < lines(list); ++i) {
        if (SendMessageA(list, LB_GETTEXTLEN, (WPARAM)i, 0) >= (LRESULT)sizeof line) continue;
        SendMessageA(list, LB_GETTEXT, (WPARAM)i, (LPARAM)line);
        if (strstr(line, text)) return 1;
    }
    return 0;
}

int main(int argc, char** argv) {
    const int port = argc > 1 ? atoi(argv[1]) : 0;
    if (port <= 0) {
        fprintf(stderr, "usage: modem_list_client PORT\n");
        return 2;
    }
    /* An unsorted list box, as the modem dialog of the window program has, in a window of its
       own; without a desktop (Wine without a display) in a message-only window. */
    HWND parent = CreateWindowExA(0, "STATIC", "Modem...", WS_OVERLAPPEDWINDOW, 0, 0, 420, 240, NULL, NULL,
                                  GetModuleHandleA(NULL), NULL);
    if (!parent)
        parent = CreateWindowExA(0, "STATIC", "Modem...", 0, 0, 0, 420, 240, HWND_MESSAGE, NULL,
                                 GetModuleHandleA(NULL), NULL);
    /* A few lines high, so that the dialogue has to scroll. */
    HWND list = CreateWindowExA(0, "LISTBOX", "Command & Response", WS_CHILD | WS_VISIBLE | WS_VSCROLL, 0, 0, 400,
                                60, parent, NULL, GetModuleHandleA(NULL), NULL);
    if (!list) {
        fprintf(stderr, "modem_list_client: no list box (%lu)\n", GetLastError());
        return 1;
    }
    TarvexContext ctx;
    memset(&ctx, 0, sizeof ctx);
    char reply[512];
    if (!Tarvex_Init(&ctx)) return fail("Tarvex_Init", &ctx);
    if (!Tarvex_SetupEx(&ctx, port, '7', '1', 'N') || !Tarvex_Connect(&ctx)) return fail("the serial line", &ctx);

    if (!Tarvex_ModemInit(&ctx, 5000, list, reply, sizeof reply, "ATE1V1X4Q0&C1&D2 S7=255 S0=0"))
        return fail("Tarvex_ModemInit", &ctx);
    const int afterInit = lines(list);
    if (afterInit == 0 || !listHas(list, 0, "OK")) return fail("Tarvex_ModemInit put no OK into the list box", &ctx);
    /* Without a list, and with a handle that is no window (any more), the calls show nothing. */
    if (!Tarvex_ModemInit(&ctx, 5000, NULL, reply, sizeof reply, "AT")) return fail("Tarvex_ModemInit, no list", &ctx);
    HWND dead = CreateWindowExA(0, "LISTBOX", "", 0, 0, 0, 10, 10, NULL, NULL, GetModuleHandleA(NULL), NULL);
    DestroyWindow(dead);
    if (!Tarvex_ModemInit(&ctx, 5000, dead, reply, sizeof reply, "AT")) return fail("Tarvex_ModemInit, dead list", &ctx);
    if (lines(list) != afterInit) return fail("a call without this list box added to it", &ctx);

    if (!Tarvex_ModemDial(&ctx, 60000, list, reply, sizeof reply, "ATDT", "5551234"))
        return fail("Tarvex_ModemDial", &ctx);
    if (!listHas(list, afterInit, "ATDT5551234") || !listHas(list, afterInit, "CONNECT"))
        return fail("Tarvex_ModemDial did not show the dial and CONNECT in the list box", &ctx);
    const int afterDial = lines(list);
    if (!Tarvex_ModemHangUp(&ctx, 60000, list, reply, sizeof reply, "~~~+++~~~ATH0"))
        return fail("Tarvex_ModemHangUp", &ctx);
    if (!listHas(list, afterDial, "ATH0")) return fail("Tarvex_ModemHangUp showed nothing in the list box", &ctx);
    /* The last line added is in view: the list scrolled down to it. */
    RECT client;
    GetClientRect(list, &client);
    const int itemHeight = (int)SendMessageA(list, LB_GETITEMHEIGHT, 0, 0);
    const int shown = itemHeight > 0 ? (client.bottom - client.top) / itemHeight : 0;
    const int top = (int)SendMessageA(list, LB_GETTOPINDEX, 0, 0);
    if (shown <= 0 || lines(list) <= shown || top <= 0 || lines(list) - 1 >= top + shown) {
        fprintf(stderr, "modem_list_client: %d lines, %d shown from %d\n", lines(list), shown, top);
        return fail("the list box was not scrolled to its last line", &ctx);
    }

    char line[512];
    for (int i = 0; i < lines(list); ++i)
        if (SendMessageA(list, LB_GETTEXTLEN, (WPARAM)i, 0) < (LRESULT)sizeof line) {
            SendMessageA(list, LB_GETTEXT, (WPARAM)i, (LPARAM)line);
            printf("%s\n", line);
        }
    Tarvex_Disconnect(&ctx);
    Tarvex_Done(&ctx);
    DestroyWindow(parent);
    return 0;
}
