/*
 * vornaconv.h - VornaConv, the converter of the Vorna data file "VORNA.TAB" into delimited text.
 *
 * The data file: a 1056-byte format block (a 32-byte header and 16 field descriptions of 64 bytes),
 * then n records of R bytes. Bytes after the last whole record are ignored; a file of exactly 1056
 * bytes is valid and holds no records.
 *
 * A record is, for each of the F fields in order, one used-length byte L and "size" value bytes
 * whose first L count; then, when the header's trailing-field flag is set, the trailing field:
 * "width" bytes (8, 12 or 14), all of them the value, without a length byte.
 *
 * Damage: a used length greater than its field's size is capped at the size. VornaFieldRead then
 * reports the size as the length and VornaConvert writes the size's worth of bytes; neither reads
 * outside the record nor writes outside the caller's buffers, whatever the file holds.
 *
 * The converted text holds, for each record, its field values separated by the field delimiter
 * (plus one more delimiter and the trailing value when the record has a trailing field), then the
 * record delimiter, also after the last record. Values are written as they are: no quoting, no
 * escaping, no trimming, no header line.
 *
 * Handles are independent and the library keeps no global state. One handle must not be used by
 * two threads at once; different handles may be used in parallel. A data file stays open for
 * reading from VornaOpen to VornaClose and is never written.
 *
 * Result codes (16-bit, 0 for success):
 *   VornaCheck      R + 1 for a valid block, 0 for an invalid one.
 *   VornaFieldRead  0 read; 2 the record cannot be read whole; 3 record index out of range;
 *                   4 field index out of range.
 *   VornaConvert    0 done; 1 the text file cannot be created or a write came up short (errno
 *                   then holds the system's reason); otherwise the VornaFieldRead code that
 *                   stopped it. A text file that is the data file itself is refused with 1 and
 *                   left alone. A stopped conversion leaves the text written so far on disk.
 * A handle of 0, or a missing buffer, is refused: VornaFieldRead and VornaConvert answer 2, the
 * counts answer 0, the delimiter calls answer 0 and VornaConfig does nothing.
 */
#ifndef VORNACONV_H
#define VORNACONV_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(_WIN32)
#  if defined(VORNACONV_BUILDING)
#    define VORNACONV_API __declspec(dllexport)
#  else
#    define VORNACONV_API __declspec(dllimport)
#  endif
#else
#  define VORNACONV_API __attribute__((visibility("default")))
#endif

/* The calling convention of every call: stdcall on 32-bit Windows, as Visual Basic's and Office's
   Declare calls a DLL (exported by the plain name); the platform's one elsewhere. */
#if defined(_WIN32) && !defined(_WIN64)
#  define VORNA_CALL __stdcall
#else
#  define VORNA_CALL
#endif

/* The handle of an open data file; 0 when not valid. Opaque to callers. */
typedef void* VornaJob;

enum {
    VORNA_FORMAT_BLOCK_SIZE = 1056, /* header + field table at the start of the file */
    VORNA_HEADER_SIZE = 32,
    VORNA_FIELD_TABLE_SIZE = 1024,
    VORNA_MAX_FIELDS = 16,
    VORNA_MAX_FIELD_SIZE = 40,
    VORNA_MAX_RECORD_LENGTH = 670,
    VORNA_TEXT_ROOM = 41,      /* room of VornaFieldRead's text buffer */
    VORNA_DELIMITER_ROOM = 8   /* room of the delimiter calls' text buffer */
};

enum {
    VORNA_DONE = 0,
    VORNA_WRITE_ERROR = 1,
    VORNA_READ_ERROR = 2,
    VORNA_BAD_RECORD = 3,
    VORNA_BAD_FIELD = 4
};

/* Checks a 1056-byte format block and normalises it in place: a short text longer than 20
 * characters is cut to 20, a long text longer than 40 is cut to 40, a trailing-field width other
 * than 8, 12 or 14 becomes 14. Answers R + 1 when the block is valid, 0 when not. */
VORNACONV_API uint16_t VORNA_CALL VornaCheck(uint8_t* block);

/* Opens a data file; 0 when it cannot be opened, is not a regular file, is shorter than 1056
 * bytes or its format block is not valid. */
VORNACONV_API void* VORNA_CALL VornaOpen(const char* path);

/* Closes the file and releases the handle; 0 is ignored. */
VORNACONV_API void VORNA_CALL VornaClose(void* job);

/* Writes the whole data file as text into textPath, creating or emptying it. */
VORNACONV_API uint16_t VORNA_CALL VornaConvert(void* job, const char* textPath);

/* Copies the normalised 32-byte header into header32. */
VORNACONV_API void VORNA_CALL VornaConfig(void* job, uint8_t* header32);

/* Copy the record or field delimiter (up to its length, stopping early at a zero byte) into text8
 * with a terminating zero, and answer text8. */
VORNACONV_API char* VORNA_CALL VornaRecordDelimiter(void* job, char* text8);
VORNACONV_API char* VORNA_CALL VornaFieldDelimiter(void* job, char* text8);

/* The number of whole records n. */
VORNACONV_API int32_t VORNA_CALL VornaRecordCount(void* job);

/* The number of readable fields: F, plus 1 when records carry a trailing field. */
VORNACONV_API uint16_t VORNA_CALL VornaFieldCount(void* job);

/* Reads one field value of one record into text41 (41 bytes of room) with a terminating zero and
 * its length into *length. Field index F is the trailing field. The last record read is kept, so
 * reading every field of a record reads the file once. */
VORNACONV_API uint16_t VORNA_CALL VornaFieldRead(void* job, int32_t record, uint16_t field, uint8_t* length,
                                      char* text41);

#ifdef __cplusplus
}
#endif

#endif
