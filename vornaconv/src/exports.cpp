// The ten C exports. Each one catches everything: callers may be plain C or another language.
#include "vornaconv.h"

#include "format.h"
#include "job.h"

namespace {

vorna::VornaJob* jobOf(void* handle) { return static_cast<vorna::VornaJob*>(handle); }

} // namespace

extern "C" {

// The block is normalised in the caller's own buffer, so it must be writable. A refused block may
// already have had some of its texts cut.
uint16_t VORNA_CALL VornaCheck(uint8_t* block)
{
    if (!block)
        return 0;
    try {
        const int length = vorna::checkFormat(block, nullptr);
        // One above the record length: a single field of size 10 without a trailing field gives 10
        // + 1 = 11, answered as 12. The longest record, 670, still fits the 16 bits.
        return length == 0 ? 0 : static_cast<uint16_t>(length + 1);
    } catch (...) {
        return 0;
    }
}

void* VORNA_CALL VornaOpen(const char* path)
{
    if (!path)
        return nullptr;
    try {
        return vorna::VornaJob::open(path, nullptr);
    } catch (...) {
        return nullptr;
    }
}

void VORNA_CALL VornaClose(void* job)
{
    try {
        delete jobOf(job);
    } catch (...) {
    }
}

uint16_t VORNA_CALL VornaConvert(void* job, const char* textPath)
{
    if (!job || !textPath)
        return VORNA_READ_ERROR;
    try {
        return jobOf(job)->convert(textPath).code;
    } catch (...) {
        return VORNA_READ_ERROR;
    }
}

void VORNA_CALL VornaConfig(void* job, uint8_t* header32)
{
    if (!job || !header32)
        return;
    // Taken from the job's normalised block, so the trailing width may differ from the byte in the
    // file.
    for (int i = 0; i < VORNA_HEADER_SIZE; ++i)
        header32[i] = jobOf(job)->block()[i];
}

char* VORNA_CALL VornaRecordDelimiter(void* job, char* text8)
{
    if (!job || !text8)
        return nullptr;
    return jobOf(job)->delimiter(true, text8);
}

char* VORNA_CALL VornaFieldDelimiter(void* job, char* text8)
{
    if (!job || !text8)
        return nullptr;
    return jobOf(job)->delimiter(false, text8);
}

int32_t VORNA_CALL VornaRecordCount(void* job)
{
    return job ? jobOf(job)->recordCount() : 0;
}

uint16_t VORNA_CALL VornaFieldCount(void* job)
{
    // A trailing field counts too: 16 described fields with one make 17.
    return job ? jobOf(job)->fieldCount() : 0;
}

uint16_t VORNA_CALL VornaFieldRead(void* job, int32_t record, uint16_t field, uint8_t* length, char* text41)
{
    if (!job || !length || !text41)
        return VORNA_READ_ERROR;
    try {
        // length and text41 are written only when the answer is 0; 41 bytes hold the longest
        // value, 40, and its zero.
        return jobOf(job)->fieldRead(record, field, length, text41);
    } catch (...) {
        return VORNA_READ_ERROR;
    }
}

} // extern "C"
