/*
 * tarvex.h - the C interface of the terminal link library (TarvexDll).
 *
 * Every call takes the caller's link context first. The context is a 256-byte block in the
 * caller's storage, zero before Tarvex_Init. Callers read two fields of it directly:
 *   byte 0,  int32: line open (non-zero while the line is connected);
 *   byte 33, int32: acknowledge pause (non-zero: the caller waits 75 ms after each
 *                   Tarvex_ACK or Tarvex_NAK; set for serial and modem lines, clear for TCP/IP).
 * The rest belongs to the library. A context is used by one thread at a time: the library keeps
 * all of its state in (or reached from) the context and has no globals but the caller's check
 * (Tarvex_SetCallCheck), so two contexts on two threads are independent. A call made while
 * another thread is inside a call on the same context is refused at once, changing nothing: a
 * set-up call answers 0 (Tarvex_LastError keeps the reason it had), a terminal call
 * TARVEX_ERROR (nothing is sent). The background transfer (Tarvex_UpLoadEx / Tarvex_DnLoadEx) runs on a
 * worker thread of the library; while it runs the caller only asks Tarvex_StLoad and
 * Tarvex_Delay on that context.
 *
 * Set-up calls (Tarvex_Init ... Tarvex_Modem*) answer 0 for failure and non-zero for success.
 * Terminal calls answer a status code (TarvexStatus). Lengths travel as 8-bit values by
 * reference. No call writes past a buffer: where a buffer's room is given (length in), an answer
 * that does not fit gives TARVEX_LENGTH; where it is not given, the buffer must hold
 * TARVEX_TEXT_ROOM bytes.
 */
#ifndef TARVEX_H
#define TARVEX_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(_WIN32)
#  if defined(TARVEX_BUILDING_DLL)
#    define TARVEX_API __declspec(dllexport)
#  else
#    define TARVEX_API __declspec(dllimport)
#  endif
#else
#  define TARVEX_API __attribute__((visibility("default")))
#endif

/* The calling convention of every call and of the callbacks the library calls: stdcall on 32-bit
   Windows, as Visual Basic's and Office's Declare calls a DLL (exported by the plain name); the
   platform's one elsewhere (64-bit Windows has only one). */
#if defined(_WIN32) && !defined(_WIN64)
#  define TARVEX_CALL __stdcall
#else
#  define TARVEX_CALL
#endif

/* Status codes of the terminal calls. */
enum TarvexStatus {
    TARVEX_OK = 1,        /* "<OK>"      */
    TARVEX_EOT = 2,       /* "<EOT>"     */
    TARVEX_EOF = 3,       /* "<EOF>"     */
    TARVEX_ACK = 4,       /* "<ACK>"     */
    TARVEX_NAK = 5,       /* "<NAK>"     */
    TARVEX_YES = 6,       /* "<YES>"     */
    TARVEX_NO = 7,        /* "<NO>"      */
    TARVEX_USE = 8,       /* "<USE>"     */
    TARVEX_NONE = 9,      /* "<NONE>"    */
    TARVEX_ERROR = 128,   /* "<ERROR>"   */
    TARVEX_LENGTH = 129,  /* "<LENGTH>"  */
    TARVEX_TIMEOUT = 130  /* "<TIMEOUT>" */
};

/* Room every text buffer without a given room must have: 255 characters and a terminating zero. */
#define TARVEX_TEXT_ROOM 256
/* Largest transaction record Tarvex_POLL hands out, and largest block of Tarvex_ESC_Y (both ways):
   the rest of a frame carries the record's id and length or the block's file offset. */
#define TARVEX_MAX_RECORD 252
#define TARVEX_MAX_BLOCK 251

#define TARVEX_CONTEXT_SIZE 256
#define TARVEX_LINE_OPEN_OFFSET 0
#define TARVEX_ACK_PAUSE_OFFSET 33

#pragma pack(push, 1)
typedef struct TarvexContext {
    int32_t lineOpen;          /* byte 0 */
    uint8_t library0[29];      /* bytes 4..32, the library's */
    int32_t ackPause;          /* byte 33 */
    uint8_t library1[219];     /* bytes 37..255, the library's */
} TarvexContext;
#pragma pack(pop)

/* Search state of Tarvex_FindFirst / Tarvex_FindNext: kept unchanged by the caller between the
   calls for one address. */
typedef struct TarvexSearch {
    uint8_t state[64];
} TarvexSearch;

/* Where the modem calls show what they send and receive: addLine is called once per line of text,
   on the caller's thread, with target as its first argument. A null display shows nothing. */
typedef struct TarvexDisplay {
    void (TARVEX_CALL* addLine)(void* target, const char* text);
    void* target;
} TarvexDisplay;

/* Transfer descriptor of the background transfer: the caller's buffer and its size in bytes. */
typedef struct TarvexBulk {
    void* buffer;
    int32_t size;
    int32_t reserved;
} TarvexBulk;

#ifdef __cplusplus
static_assert(sizeof(TarvexContext) == TARVEX_CONTEXT_SIZE, "link context is 256 bytes");
static_assert(__builtin_offsetof(TarvexContext, ackPause) == TARVEX_ACK_PAUSE_OFFSET,
              "acknowledge pause at byte 33");
static_assert(sizeof(TarvexBulk) == 16 || sizeof(void*) == 4, "three 32-bit fields on 32-bit hosts");
#endif

/* The caller's check of every call that can use the line (the set-up calls from Tarvex_SetupEx on,
   the terminal calls, Tarvex_UpLoadEx/DnLoadEx and Tarvex_DelayEx): asked first, on the calling
   thread, with the call's name; a non-zero answer refuses the call as a busy context does. One
   for the process (a null check: none). A window program uses it to catch a line call made on
   its window's thread, which would freeze the window. */
typedef int (TARVEX_CALL* TarvexCallCheck)(const char* call);
TARVEX_API void TARVEX_CALL Tarvex_SetCallCheck(TarvexCallCheck check);

/* ---- set-up calls: 0 means failure ------------------------------------------------------- */

TARVEX_API int TARVEX_CALL Tarvex_Init(TarvexContext* ctx);
TARVEX_API int TARVEX_CALL Tarvex_Done(TarvexContext* ctx);

/* Serial or modem line: port n is COMn; baud code "2".."A" (300..57600 bit/s), stop bits "1"/"2",
   parity "N"/"O"/"E". On an open line it changes the settings in place. */
TARVEX_API int TARVEX_CALL Tarvex_SetupEx(TarvexContext* ctx, int port, char baud, char stopBits, char parity);
/* TCP/IP line: address, port and answer time-out (seconds) as texts. The time-out is what one
   terminal call waits for its answer in all, repetitions of the request included ("1".."5"; a
   fraction is taken too; an unreadable text counts as 1). */
TARVEX_API int TARVEX_CALL Tarvex_TcpIp(TarvexContext* ctx, const char* address, const char* port,
                            const char* timeout);
/* Opens the line chosen by the last Tarvex_SetupEx or Tarvex_TcpIp; sets line open. */
TARVEX_API int TARVEX_CALL Tarvex_Connect(TarvexContext* ctx);
/* Closes the line; clears line open. */
TARVEX_API int TARVEX_CALL Tarvex_Disconnect(TarvexContext* ctx);

/* Modem calls over an open serial line. "~" in a command text is a 500 ms pause. Each waits up to
   timeoutMs for OK, CONNECT, NO CARRIER, BUSY, ERROR or NO DIALTONE; the modem's last text goes
   into reply (zero-terminated, at most replySize bytes), and every line sent and received is shown
   in the caller's list:
     on Windows, the window handle (HWND) of a list box: each line is added to it (LB_ADDSTRING)
     and scrolled into view, from the caller's thread;
     on other systems, a display structure (TarvexDisplay).
   A null list shows nothing. The ...Display calls below do the same with a display structure on
   every system. */
#if defined(_WIN32)
typedef void* TarvexModemList; /* HWND of a list box */
#else
typedef TarvexDisplay* TarvexModemList;
#endif
TARVEX_API int TARVEX_CALL Tarvex_ModemInit(TarvexContext* ctx, int timeoutMs, TarvexModemList list,
                                char* reply, int replySize, const char* init);
/* Dials: the dial text followed by the number (number may be null: the dial text is the whole
   command). Non-zero once the modem answered CONNECT. */
TARVEX_API int TARVEX_CALL Tarvex_ModemDial(TarvexContext* ctx, int timeoutMs, TarvexModemList list,
                                char* reply, int replySize, const char* dial, const char* number);
TARVEX_API int TARVEX_CALL Tarvex_ModemHangUp(TarvexContext* ctx, int timeoutMs, TarvexModemList list,
                                  char* reply, int replySize, const char* hangup);
/* The three calls above, showing each line through a display structure on every system. */
TARVEX_API int TARVEX_CALL Tarvex_ModemInitDisplay(TarvexContext* ctx, int timeoutMs, TarvexDisplay* display,
                                       char* reply, int replySize, const char* init);
TARVEX_API int TARVEX_CALL Tarvex_ModemDialDisplay(TarvexContext* ctx, int timeoutMs, TarvexDisplay* display,
                                       char* reply, int replySize, const char* dial, const char* number);
TARVEX_API int TARVEX_CALL Tarvex_ModemHangUpDisplay(TarvexContext* ctx, int timeoutMs, TarvexDisplay* display,
                                         char* reply, int replySize, const char* hangup);
/* Sends one command line to the modem without waiting. */
TARVEX_API int TARVEX_CALL Tarvex_ModemATCmd(TarvexContext* ctx, const char* command);
/* The modem text received since the last call, zero-terminated in buffer (possibly empty).
   0: nothing yet; non-zero: modem text; 2: a call was picked up (CONNECT after RING). */
TARVEX_API int TARVEX_CALL Tarvex_ModemEcho(TarvexContext* ctx, char* buffer, int size);

/* Why the line is not usable: the reason the last set-up call failed (a port refused, an unknown
   host, a serial device missing, in use or not permitted, a modem busy or not answering), or, once
   an open line has closed by itself (the peer closed the connection, the device was removed, the
   carrier was lost), the reason it closed. The text goes into buffer, zero-terminated, at most
   size bytes. Answers TARVEX_REASON_NONE when there is nothing to tell (buffer empty),
   TARVEX_REASON_PERMISSION when this user may not open the serial device, TARVEX_REASON_LINE for
   any other reason. A set-up call that succeeds forgets the reason. */
enum TarvexReason {
    TARVEX_REASON_NONE = 0,
    TARVEX_REASON_LINE = 1,
    TARVEX_REASON_PERMISSION = 2
};
TARVEX_API int TARVEX_CALL Tarvex_LastError(TarvexContext* ctx, char* buffer, int size);

/* Serial ports: the device COMport opens, as the port maps name it: the user's map
   (TarvexDll.ini in the user's configuration folder, ~/.config/TarvexApp/) first, then the
   library's map (/etc/tarvex/TarvexDll.ini for the installed library, TarvexDll.ini beside the
   library anywhere else), then the system's own COMn. The device goes into buffer,
   zero-terminated, at most size bytes. ctx may be null. */
enum TarvexPortSource {
    TARVEX_PORT_UNUSABLE = 0,     /* the entry that counts names no device (buffer empty) */
    TARVEX_PORT_USER_MAP = 1,
    TARVEX_PORT_LIBRARY_MAP = 2,
    TARVEX_PORT_DEFAULT = 3
};
TARVEX_API int TARVEX_CALL Tarvex_PortDevice(TarvexContext* ctx, int port, char* buffer, int size);
/* The path of the user's map (user non-zero) or of the library's map, zero-terminated
   in buffer; 0 when it is not known (no home folder) or does not fit. ctx may be null. */
TARVEX_API int TARVEX_CALL Tarvex_PortMapFile(TarvexContext* ctx, int user, char* buffer, int size);

/* ---- terminal calls: the address letter next, a TarvexStatus back ----------------------- */

TARVEX_API int TARVEX_CALL Tarvex_ACK(TarvexContext* ctx, char letter);  /* acknowledge the last answer */
TARVEX_API int TARVEX_CALL Tarvex_NAK(TarvexContext* ctx, char letter);  /* reject the last answer */
TARVEX_API int TARVEX_CALL Tarvex_ESC_A(TarvexContext* ctx, char letter);  /* reset the terminal */
TARVEX_API int TARVEX_CALL Tarvex_BELL(TarvexContext* ctx, char letter);   /* 1: present */
/* buffer holds the letter, *length 1; answer 1 with the letter back: present. */
TARVEX_API int TARVEX_CALL Tarvex_ESC_9(TarvexContext* ctx, char letter, char* buffer, uint8_t* length);
/* Version text, e.g. "KV450 V2.10". *length in: room of buffer; out: characters (text
   zero-terminated when room allows). */
TARVEX_API int TARVEX_CALL Tarvex_GetVersion(TarvexContext* ctx, char letter, char* buffer, uint8_t* length);
/* Files of the terminal's drive: 1 with a name of *length characters in name (room
   TARVEX_TEXT_ROOM); 1 with length 0: no more files. */
TARVEX_API int TARVEX_CALL Tarvex_FindFirst(TarvexContext* ctx, char letter, TarvexSearch* search, char* name,
                                uint8_t* length);
TARVEX_API int TARVEX_CALL Tarvex_FindNext(TarvexContext* ctx, char letter, TarvexSearch* search, char* name,
                               uint8_t* length);
/* File information. In: the name and its length; out: the information text (size in bytes) and
   its length, in the same buffer (room TARVEX_TEXT_ROOM). 6 exists, 8 exists and in use, 7 absent. */
TARVEX_API int TARVEX_CALL Tarvex_ESC_J(TarvexContext* ctx, char letter, char* nameThenInfo, uint8_t* length);
TARVEX_API int TARVEX_CALL Tarvex_ESC_E(TarvexContext* ctx, char letter, const char* name, uint8_t length); /* erase: 6 */
TARVEX_API int TARVEX_CALL Tarvex_ESC_X(TarvexContext* ctx, char letter, const char* name, uint8_t length); /* run: 6 */
TARVEX_API int TARVEX_CALL Tarvex_ESC_L(TarvexContext* ctx, char letter, const char* name, uint8_t length); /* open for writing: 4 */
TARVEX_API int TARVEX_CALL Tarvex_ESC_U(TarvexContext* ctx, char letter, const char* name, uint8_t length); /* open for reading: 2 or 4 */
/* One block of the open terminal file. After Tarvex_ESC_L: sends *length bytes (at most
   TARVEX_MAX_BLOCK), 4 taken; a block not taken is simply sent again, it is never stored twice.
   After Tarvex_ESC_U: receives a block into block (room 255) and its length, 1 data, 3 end; the
   next call brings the next block only after Tarvex_ACK, otherwise the same block again. */
TARVEX_API int TARVEX_CALL Tarvex_ESC_Y(TarvexContext* ctx, char letter, uint8_t* block, uint8_t* length);
TARVEX_API int TARVEX_CALL Tarvex_ESC_Z(TarvexContext* ctx, char letter);  /* close the file: 4 */
/* Drive space: three fields of equal width, the third the free KB. *length in: room; out: used. */
TARVEX_API int TARVEX_CALL Tarvex_ESC_G(TarvexContext* ctx, char letter, char* buffer, uint8_t* length);
/* Clock: the 14 digits "%04d%02d%02d%02d%02d%02d", zero-terminated. 6 taken. */
TARVEX_API int TARVEX_CALL Tarvex_ESC_M(TarvexContext* ctx, char letter, const char* clock);
/* Terminal parameter packet (9 or 10 bytes): 6 taken. */
TARVEX_API int TARVEX_CALL Tarvex_ESC_C(TarvexContext* ctx, char letter, const uint8_t* packet, uint8_t length);
/* Device-settings record: 6 taken. */
TARVEX_API int TARVEX_CALL Tarvex_ESC_V(TarvexContext* ctx, char letter, const uint8_t* record, uint8_t length);
/* One transaction record: 1 record (*length in: room; out: bytes), 2 no more records, 129 when the
   record is longer than the room (it stays on the terminal). The record leaves the terminal only on
   the caller's Tarvex_ACK; each record reaches the caller once, in order. */
TARVEX_API int TARVEX_CALL Tarvex_POLL(TarvexContext* ctx, char letter, uint8_t* record, uint8_t* length);
/* The id (1..65535) of the record the last Tarvex_POLL at this address handed out, and the
   terminal's queue epoch (0 when the terminal tells none): 1 while that record awaits its
   Tarvex_ACK or Tarvex_NAK, 9 when no record does. Ids count again from 1 after 65535, and a
   terminal that starts its count afresh does so under a new epoch. */
TARVEX_API int TARVEX_CALL Tarvex_RecordId(TarvexContext* ctx, char letter, uint16_t* id, uint32_t* epoch);
/* How many records of the last poll answer at this address are still to be handed out after the
   one the last Tarvex_POLL handed out: 0 when the next Tarvex_POLL asks the terminal again (and so
   tells it every record acknowledged until then). 1 while that record awaits its Tarvex_ACK or
   Tarvex_NAK, 9 when no record does. */
TARVEX_API int TARVEX_CALL Tarvex_RecordsLeft(TarvexContext* ctx, char letter, uint16_t* left);
/* Takes back every Tarvex_ACK of records at this address that no request has told the terminal
   of yet (the caller could not keep them): no later request, nor the end of the session, tells it
   of them, and the terminal sends them again. The record handed out and the rest of the last
   answer are dropped too. 1. */
TARVEX_API int TARVEX_CALL Tarvex_ForgetAck(TarvexContext* ctx, char letter);
/* A model-specific message of *length bytes; the terminal's status back. */
TARVEX_API int TARVEX_CALL Tarvex_DBG(TarvexContext* ctx, char letter, uint8_t* frame, uint8_t* length);

/* ---- background transfer --------------------------------------------------------------- */

/* Reads (UpLoadEx) or writes (DnLoadEx) the terminal file name into or from bulk->buffer on a
   worker thread; bulk->size bytes at most (read) or exactly (write). 1: started. */
TARVEX_API int TARVEX_CALL Tarvex_UpLoadEx(TarvexContext* ctx, char letter, int timeoutMs, int mode,
                               const char* name, int kind, TarvexBulk* bulk);
TARVEX_API int TARVEX_CALL Tarvex_DnLoadEx(TarvexContext* ctx, char letter, int timeoutMs, int mode,
                               const char* name, int kind, TarvexBulk* bulk);
/* mode 0: ask; mode 1: finish (waits for the worker). 1: still running; 2: done (the whole file
   read, or written); 128: refused by the terminal or no transfer started; 129: the buffer is full
   and the file goes on beyond it (the buffer holds its first bulk->size bytes); 130: the terminal
   stopped answering. The counters (either
   may be null) take the bytes written to and read from the terminal so far. While the transfer
   runs, every terminal call on the context answers 128. */
TARVEX_API int TARVEX_CALL Tarvex_StLoad(TarvexContext* ctx, int mode, int32_t* sent, int32_t* received);
/* Ends a background transfer and releases its worker; called with 0 after each finish. */
TARVEX_API int TARVEX_CALL Tarvex_Delay(TarvexContext* ctx, int value);
/* *value > 0: the answer time-out in ms used while a block copy runs; *value == 0: back to the
   line's own time-out. Non-zero when taken. */
TARVEX_API int TARVEX_CALL Tarvex_DelayEx(TarvexContext* ctx, int32_t* value);

#ifdef __cplusplus
}
#endif

#endif /* TARVEX_H */
