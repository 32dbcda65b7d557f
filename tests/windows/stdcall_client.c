/* A caller of the DLLs as Visual Basic's Declare and Office macros call them: loaded by path with
   LoadLibrary, each call found by its plain name with GetProcAddress and called as stdcall (the
   callee clears its arguments off the stack). The types here are the caller's own, not the
   header's: a DLL built with another convention fails the stack check below, which is what
   "Bad DLL calling convention" is in Visual Basic.
     stdcall_client DIST     DIST: the folder holding TarvexDll.dll and VornaConv.dll
   Exit 0 when every call was found by its plain name only (no Name@N), gave the right answers
   and left the stack pointer where it was, a few thousand times over. */
#include "tarvex.h"

#include <windows.h>

#include <stdint.h>
#include <stdio.h>
#include <string.h>

typedef int(__stdcall* InitCall)(TarvexContext* ctx);
typedef int(__stdcall* LastErrorCall)(TarvexContext* ctx, char* buffer, int size);
typedef int(__stdcall* CheckCall)(const char* call);
typedef void(__stdcall* SetCallCheckCall)(CheckCall check);
typedef int(__stdcall* SetupCall)(TarvexContext* ctx, int port, char baud, char stopBits, char parity);
typedef uint16_t(__stdcall* VornaCheckCall)(uint8_t* block);
typedef void*(__stdcall* VornaOpenCall)(const char* path);
typedef void(__stdcall* VornaCloseCall)(void* job);

static int checks = 0;

/* The check a Visual Basic caller hands over with AddressOf: stdcall as well. */
static int __stdcall refuseEveryCall(const char* call) {
    if (call && strcmp(call, "Tarvex_SetupEx") == 0) ++checks;
    return 1;
}

/* The stack pointer: the same before and after a call when caller and callee agree on who
   clears the arguments. */
#if defined(__i386__)
#  define STACK_POINTER(sp) __asm__ volatile("movl %%esp, %0" : "=r"(sp))
#elif defined(__x86_64__)
#  define STACK_POINTER(sp) __asm__ volatile("movq %%rsp, %0" : "=r"(sp))
#endif

static FARPROC plain(HMODULE dll, const char* dllName, const char* name, int argBytes) {
    char decorated[96];
    snprintf(decorated, sizeof decorated, "%s@%d", name, argBytes);
    if (GetProcAddress(dll, decorated)) {
        fprintf(stderr, "stdcall_client: %s exports the decorated name %s\n", dllName, decorated);
        return NULL;
    }
    FARPROC f = GetProcAddress(dll, name);
    if (!f) fprintf(stderr, "stdcall_client: %s has no call named %s\n", dllName, name);
    return f;
}

static HMODULE load(const char* dist, const char* name) {
    char path[MAX_PATH];
    snprintf(path, sizeof path, "%s\\%s", dist, name);
    HMODULE dll = LoadLibraryA(path);
    if (!dll) fprintf(stderr, "stdcall_client: LoadLibrary %s failed (%lu)\n", path, GetLastError());
    return dll;
}

#define FIND(type, var, dll, dllName, name, argBytes)                                  \
    type var;                                                                           \
    {                                                                                   \
        FARPROC f_ = plain(dll, dllName, name, argBytes);                               \
        if (!f_) return 1;                                                              \
        memcpy(&var, &f_, sizeof var);                                                  \
    }

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: stdcall_client DIST\n");
        return 2;
    }
    HMODULE link = load(argv[1], "TarvexDll.dll");
    HMODULE vorna = load(argv[1], "VornaConv.dll");
    if (!link || !vorna) return 1;
    FIND(InitCall, init, link, "TarvexDll.dll", "Tarvex_Init", 4)
    FIND(InitCall, done, link, "TarvexDll.dll", "Tarvex_Done", 4)
    FIND(LastErrorCall, lastError, link, "TarvexDll.dll", "Tarvex_LastError", 12)
    FIND(SetCallCheckCall, setCallCheck, link, "TarvexDll.dll", "Tarvex_SetCallCheck", 4)
    FIND(SetupCall, setup, link, "TarvexDll.dll", "Tarvex_SetupEx", 20)
    FIND(VornaCheckCall, vornaCheck, vorna, "VornaConv.dll", "VornaCheck", 4)
    FIND(VornaOpenCall, vornaOpen, vorna, "VornaConv.dll", "VornaOpen", 4)
    FIND(VornaCloseCall, vornaClose, vorna, "VornaConv.dll", "VornaClose", 4)

    const int rounds = 5000;
    uintptr_t before, after;
    int drifted = 0, wrong = 0;
    TarvexContext ctx;
    memset(&ctx, 0, sizeof ctx);
    uint8_t block[32];
    memset(block, 0, sizeof block);
    char text[TARVEX_TEXT_ROOM];
    setCallCheck(refuseEveryCall);
    for (int i = 0; i < rounds; ++i) {
        STACK_POINTER(before);
        const int inited = init(&ctx);
        const int refused = setup(&ctx, 1, '7', '1', 'N');  /* the check refuses: no port opened */
        const int n = lastError(&ctx, text, (int)sizeof text);
        const int released = done(&ctx);
        const uint16_t format = vornaCheck(block);            /* no Vorna header: 0 */
        void* job = vornaOpen("Z:\\no such folder\\NO.TAB");  /* no file: no job */
        vornaClose(job);
        STACK_POINTER(after);
        if (before != after) ++drifted;
        if (inited != 1 || refused != 0 || n < 0 || released != 1 || format != 0 || job != NULL) ++wrong;
    }
    setCallCheck(NULL);
    FreeLibrary(vorna);
    FreeLibrary(link);
    if (drifted || wrong || checks != rounds) {
        fprintf(stderr,
                "stdcall_client: %d of %d rounds moved the stack pointer, %d gave wrong answers, "
                "the call check was asked %d times\n",
                drifted, rounds, wrong, checks);
        return 1;
    }
    printf("stdcall_client: %d rounds of 8 calls by plain name, stack balanced\n", rounds);
    return 0;
}
