/* A C client built the way a Microsoft-style tool chain builds one (scripts/windows-checks):
   no C run-time, linked against the dist's import libraries and a kernel32 import library only.
   The exit code has one bit for each call that did not answer as it should. */
#include "tarvex.h"
#include "vornaconv.h"

__declspec(dllimport) void __stdcall ExitProcess(unsigned code);

static TarvexContext ctx;

void __stdcall mainCRTStartup(void) {
    unsigned code = 0;
    if (!Tarvex_Init(&ctx)) code |= 1;
    if (!Tarvex_Done(&ctx)) code |= 2;
    if (VornaOpen("Z:\\no\\such\\folder\\VORNA.DAT") != 0) code |= 4;
    ExitProcess(code);
}
