// Fuzz target: VornaCheck, VornaOpen, VornaConvert and VornaFieldRead over arbitrary files.
// The converted text must equal the text put together from VornaFieldRead, and VornaCheck must
// leave a block it has normalised alone the second time.
#include "vornaconv.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// Two in-memory files, one for the input and one for the converted text. The library takes paths,
// so each descriptor is also given as its /proc/self/fd name, which works only while the
// descriptor stays open.
struct Files {
    int data = -1;
    int text = -1;
    std::string dataPath, textPath;
    Files()
    {
        data = memfd_create("VORNA.TAB", 0);
        text = memfd_create("VORNA.TXT", 0);
        if (data < 0 || text < 0)
            std::abort();
        dataPath = "/proc/self/fd/" + std::to_string(data);
        textPath = "/proc/self/fd/" + std::to_string(text);
    }
};

// Aborts rather than returning, so that the fuzzer records the input as a crash; unlike assert it
// also works with NDEBUG defined.
void check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "vorna_fuzz: %s\n", what);
        std::abort();
    }
}

// Reads with explicit offsets from 0, so the result doesn't depend on the descriptor's own
// position. A read error ends the loop like the end of file and shows up as a text mismatch.
std::string readAll(int fd)
{
    std::string s;
    char buffer[4096];
    ssize_t n;
    off_t at = 0;
    while ((n = pread(fd, buffer, sizeof buffer, at)) > 0) {
        s.append(buffer, static_cast<std::size_t>(n));
        at += n;
    }
    return s;
}

// Runs on inputs of any size: a short one is padded with zeros to 1056 bytes, a longer one is cut.
// The copy is taken after the first check, so the comparison is between the normalised block and
// what a second pass makes of it.
void checkBlock(const std::uint8_t* data, std::size_t size)
{
    std::uint8_t block[1056] = {};
    std::memcpy(block, data, size < sizeof block ? size : sizeof block);
    const uint16_t first = VornaCheck(block);
    if (first == 0)
        return;
    check(first >= 3 && first <= 671, "R + 1 out of range");
    std::uint8_t again[1056];
    std::memcpy(again, block, sizeof again);
    check(VornaCheck(again) == first, "second check differs");
    check(std::memcmp(again, block, sizeof block) == 0, "second check changed the block");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Files files;
    checkBlock(data, size);

    // Emptied first, because pwrite doesn't shorten a file: the tail of a longer earlier input
    // would otherwise remain behind this one.
    check(ftruncate(files.data, 0) == 0, "ftruncate");
    check(pwrite(files.data, data, size, 0) == static_cast<ssize_t>(size), "pwrite");
    void* job = VornaOpen(files.dataPath.c_str());
    if (!job) {
        // A refusal is right only for a file shorter than the block or a block that VornaCheck
        // rejects. The check runs on a copy because the input is const and the call may change the
        // block.
        if (size >= 1056) {
            std::uint8_t block[1056];
            std::memcpy(block, data, sizeof block);
            check(VornaCheck(block) == 0, "a valid file was refused");
        }
        return 0;
    }
    check(size >= 1056, "opened a file shorter than the format block");

    const int32_t n = VornaRecordCount(job);
    const uint16_t fields = VornaFieldCount(job);
    std::uint8_t header[32];
    VornaConfig(job, header);
    const int trailing = header[25] != 0;
    check(fields == header[26] + trailing, "field count");

    std::string expected;
    // Built from the stored length, so a delimiter holding a NUL byte is kept whole.
    const std::string fd(reinterpret_cast<const char*>(header + 6), header[5]);
    const std::string rd(reinterpret_cast<const char*>(header + 14), header[13]);
    for (int32_t r = 0; r < n; ++r) {
        for (uint16_t f = 0; f < fields; ++f) {
            // Both values are sentinels: a length left unset fails the limit of 40, and the byte
            // after the 41 that a full field and its NUL need must survive the call.
            uint8_t length = 0xFF;
            char text[41 + 1];
            text[41] = 0x5A;
            check(VornaFieldRead(job, r, f, &length, text) == 0, "field read");
            check(length <= 40 && text[length] == 0 && text[41] == 0x5A, "field bounds");
            expected.append(text, length);
            // Field delimiters go between fields only; the record delimiter follows the last
            // field.
            if (f + 1 < fields)
                expected += fd;
        }
        expected += rd;
    }
    uint8_t length;
    char text[41];
    check(VornaFieldRead(job, -1, 0, &length, text) == 3, "record -1");
    check(VornaFieldRead(job, n, 0, &length, text) == 3, "record n");
    // The record is judged before the field: with no records, record 0 is itself out of range,
    // hence 3 and not 4.
    check(VornaFieldRead(job, 0, fields, &length, text) == (n > 0 ? 4 : 3), "field count index");

    check(VornaConvert(job, files.textPath.c_str()) == 0, "convert");
    check(readAll(files.text) == expected, "converted text differs from the fields read");
    VornaClose(job);
    return 0;
}
