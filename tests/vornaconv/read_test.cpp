// VornaOpen, the counts, the delimiters, VornaConfig and VornaFieldRead on small files.
#include "fixture.h"
#include "system.h"
#include "vornaconv.h"

#include <cstring>
#include <fstream>

namespace {

using vornatest::Bytes;
using vornatest::fileOf;
using vornatest::twoFields;

// Opens small data files and reads them back value by value, checking results, lengths and the
// bytes around each buffer. The open helper writes rows of strings as a data file and returns the
// handle; readField wraps VornaFieldRead with a guard behind the buffer. In the results 0 means
// success, 2 a missing handle, 3 a bad record index and 4 a bad field index. The helper reuses one
// file name, so a test closes its handle before it opens the next file.
class Read : public vornatest::TempDir {
protected:
    void* open(const vorna_sample::Format& f, const std::vector<std::vector<std::string>>& rows,
               const std::string& trailing = "TRAILING12345")
    {
        std::vector<Bytes> records;
        for (const auto& r : rows)
            records.push_back(vorna_sample::record(f, r, trailing));
        return VornaOpen(write("VORNA.TAB", fileOf(f, records)).c_str());
    }
    // Reads a field into a guarded buffer: exactly 41 bytes of room, then a guard that must stay.
    uint16_t readField(void* job, int32_t r, uint16_t f, std::string* value, uint8_t* length = nullptr)
    {
        // 41 bytes are enough for the largest value, 40 bytes, and its terminating zero.
        char buffer[41 + 8];
        std::memset(buffer, '#', sizeof buffer);
        uint8_t used = 0xEE;
        const uint16_t result = VornaFieldRead(job, r, f, &used, buffer);
        // Checked after failed calls too, since those must not write past the buffer either.
        EXPECT_EQ(std::string(buffer + 41, 8), std::string(8, '#')) << "wrote past the buffer";
        if (result == 0) {
            // The string is then built from the reported length, so a value may contain zero
            // bytes. On failure the caller's value stays unchanged.
            EXPECT_EQ(buffer[used], 0) << "no terminating zero";
            *value = std::string(buffer, used);
        }
        if (length)
            *length = used;
        return result;
    }
};

TEST_F(Read, FieldsOfEveryRecordAndTheTrailingField)
{
    const auto f = twoFields(true, 12);
    void* job = open(f, {{"alpha", "1"}, {"", "22222"}}, "201912312359");
    ASSERT_NE(job, nullptr);
    ASSERT_EQ(VornaRecordCount(job), 2);
    // The trailing field counts as the last field: two described fields make indexes 0 and 1, and
    // the trailing one has index 2.
    ASSERT_EQ(VornaFieldCount(job), 3);
    const std::string expected[2][3] = {{"alpha", "1", "201912312359"}, {"", "22222", "201912312359"}};
    // Out of order on purpose: fields of one record, then back to an earlier record.
    for (int r : {1, 0, 1}) {
        for (uint16_t fi : {2, 0, 1}) {
            std::string v;
            ASSERT_EQ(readField(job, r, fi, &v), 0) << r << "/" << fi;
            EXPECT_EQ(v, expected[r][fi]) << r << "/" << fi;
        }
    }
    VornaClose(job);
}

TEST_F(Read, IndexBounds)
{
    const auto f = twoFields();
    void* job = open(f, {{"a", "b"}, {"c", "d"}});
    ASSERT_NE(job, nullptr);
    ASSERT_EQ(VornaFieldCount(job), 2);
    std::string v;
    EXPECT_EQ(readField(job, -1, 0, &v), 3);
    EXPECT_EQ(readField(job, INT32_MIN, 0, &v), 3);
    EXPECT_EQ(readField(job, 2, 0, &v), 3);
    EXPECT_EQ(readField(job, INT32_MAX, 0, &v), 3);
    // The format has no trailing field, so the first index past the end is 2.
    EXPECT_EQ(readField(job, 0, VornaFieldCount(job), &v), 4);
    EXPECT_EQ(readField(job, 0, 0xFFFF, &v), 4);
    EXPECT_EQ(readField(job, 1, 1, &v), 0);
    EXPECT_EQ(v, "d");
    // The record index is checked first.
    EXPECT_EQ(readField(job, -1, 99, &v), 3);
    VornaClose(job);

    void* empty = open(f, {});
    ASSERT_NE(empty, nullptr);
    // Without records even record 0 is out of range.
    EXPECT_EQ(readField(empty, 0, 0, &v), 3);
    VornaClose(empty);
}

TEST_F(Read, DamagedUsedLengthIsCappedAtTheSize)
{
    // Sizes 10 and 5; the last field's value is the last thing in the record, so an uncapped
    // length would run out of it.
    const auto f = twoFields();
    Bytes r = vorna_sample::record(f, {"0123456789", "VWXYZ"});
    for (uint8_t used : {6, 11, 41, 200, 255}) {
        r[0] = used;
        r[11] = used;
        // Two copies are written so that field 1 of record 1 ends at the very end of the file,
        // where nothing follows that an overlong read could pick up.
        void* job = VornaOpen(write("VORNA.TAB", fileOf(f, {r, r})).c_str());
        ASSERT_NE(job, nullptr);
        std::string v;
        uint8_t length = 0;
        ASSERT_EQ(readField(job, 0, 0, &v, &length), 0);
        // substr stops at the end of the string, so it applies the same cap: 6 gives "012345" and
        // 200 gives all ten characters.
        EXPECT_EQ(v, std::string("0123456789").substr(0, used)) << int(used);
        ASSERT_EQ(readField(job, 1, 1, &v, &length), 0);
        EXPECT_EQ(length, used < 5 ? used : 5) << int(used);
        EXPECT_EQ(v, std::string("VWXYZ").substr(0, used)) << int(used);
        VornaClose(job);
    }
}

TEST_F(Read, HeldRecordIsKeptUntilAnErrorForgetsIt)
{
    const auto f = twoFields();
    void* job = open(f, {{"before", "x"}});
    ASSERT_NE(job, nullptr);
    std::string v;
    ASSERT_EQ(readField(job, 0, 0, &v), 0);
    ASSERT_EQ(v, "before");

    // Rewrite the record on disk behind the handle's back.
    const Bytes fresh = vorna_sample::record(f, {"after", "y"});
    {
        // Opening for reading and writing without truncation keeps the format block. The inner
        // scope closes the stream, so the new bytes are in the file before the next read.
        std::fstream file(path("VORNA.TAB"), std::ios::in | std::ios::out | std::ios::binary);
        ASSERT_TRUE(file.is_open());
        // The first record follows the 1056 byte format block, and the new one has the same 17
        // bytes.
        file.seekp(1056);
        file.write(reinterpret_cast<const char*>(fresh.data()), static_cast<std::streamsize>(fresh.size()));
        ASSERT_TRUE(file.good());
    }

    ASSERT_EQ(readField(job, 0, 0, &v), 0);
    EXPECT_EQ(v, "before") << "the record is read once";
    // Field 9 does not exist. This error concerns only the index, yet it drops the held record, so
    // the next call goes back to the file.
    EXPECT_EQ(readField(job, 0, 9, &v), 4);
    ASSERT_EQ(readField(job, 0, 0, &v), 0);
    EXPECT_EQ(v, "after") << "an error forgets the held record";
    VornaClose(job);
}

TEST_F(Read, DelimitersAndHeader)
{
    vorna_sample::Format f = twoFields(true, 9);
    // Three bytes with a zero in the middle: the copy must end after the tab although the stored
    // length is 3.
    f.fieldDelimiter = std::string("\t\0z", 3);
    f.recordDelimiter = "\r\n";
    void* job = open(f, {});
    ASSERT_NE(job, nullptr);

    // A delimiter has at most 7 bytes, so 8 leave room for the terminating zero; the
    // seven-character delimiters below use all of it.
    char text[8];
    std::memset(text, '#', sizeof text);
    EXPECT_EQ(VornaRecordDelimiter(job, text), text);
    EXPECT_STREQ(text, "\r\n");
    // Up to the length, stopping early at a zero byte.
    std::memset(text, '#', sizeof text);
    EXPECT_EQ(VornaFieldDelimiter(job, text), text);
    EXPECT_STREQ(text, "\t");

    uint8_t header[32 + 4];
    std::memset(header, 0xAA, sizeof header);
    VornaConfig(job, header);
    const auto raw = vorna_sample::formatBlock(f);
    EXPECT_EQ(header[24], 14) << "the normalised width";
    // Only byte 24, the trailing width, may differ from the block in the file: the first 24 bytes
    // and the 7 from offset 25 must match, 32 in all.
    EXPECT_EQ(std::memcmp(header, raw.data(), 24), 0);
    EXPECT_EQ(std::memcmp(header + 25, raw.data() + 25, 7), 0);
    EXPECT_EQ(header[32], 0xAA) << "wrote past 32 bytes";
    VornaClose(job);

    vorna_sample::Format full = twoFields();
    full.fieldDelimiter = "1234567";
    full.recordDelimiter = "ABCDEFG";
    job = open(full, {});
    ASSERT_NE(job, nullptr);
    EXPECT_STREQ(VornaFieldDelimiter(job, text), "1234567");
    EXPECT_STREQ(VornaRecordDelimiter(job, text), "ABCDEFG");
    VornaClose(job);
}

TEST_F(Read, RecordCountIgnoresAPartialRecord)
{
    const auto f = twoFields();  // R = 17
    Bytes file = fileOf(f);
    for (std::size_t extra : {0u, 16u, 17u, 33u, 34u, 35u}) {
        Bytes b = file;
        // The filler is not a sensible record, so the count has to come from the file size alone:
        // 16 extra bytes give 0, 33 give 1 and 35 give 2.
        b.resize(1056 + extra, 'Z');
        void* job = VornaOpen(write("VORNA.TAB", b).c_str());
        ASSERT_NE(job, nullptr) << extra;
        EXPECT_EQ(VornaRecordCount(job), static_cast<int32_t>(extra / 17)) << extra;
        VornaClose(job);
    }
}

TEST_F(Read, OpenRefusesWhatIsNotADataFile)
{
    Bytes good = fileOf(twoFields());
    // One byte short of a whole format block, 1055 instead of 1056.
    Bytes shortFile(good.begin(), good.end() - 1);
    Bytes bad = good;
    bad[1] = 31;
    std::vector<std::string> refused = {path("none.TAB"), write("short.TAB", shortFile),
                                        write("empty.TAB", {}), write("bad.TAB", bad), dir_.string()};
    // Opening a FIFO for reading normally waits for a writer, so the call must refuse it without
    // hanging.
    if (vornatest::makeFifo(path("FIFO")))  // where the system has FIFOs
        refused.push_back(path("FIFO"));
    for (const std::string& p : refused)
        EXPECT_EQ(VornaOpen(p.c_str()), nullptr) << p;
    EXPECT_EQ(VornaOpen(nullptr), nullptr);
    // The unchanged block opens, which shows that the short and bad files were refused for their
    // one difference.
    void* job = VornaOpen(write("good.TAB", good).c_str());
    EXPECT_NE(job, nullptr);
    VornaClose(job);
}

TEST(NoHandle, EveryCallRefusesIt)
{
    // Closing no handle has to be harmless; the test only needs the call to return. The same goes
    // for VornaConfig at the end.
    VornaClose(nullptr);
    uint8_t length = 0;
    char text[41];
    uint8_t header[32] = {};
    EXPECT_EQ(VornaFieldRead(nullptr, 0, 0, &length, text), 2);
    EXPECT_EQ(VornaRecordCount(nullptr), 0);
    EXPECT_EQ(VornaFieldCount(nullptr), 0);
    EXPECT_EQ(VornaRecordDelimiter(nullptr, text), nullptr);
    EXPECT_EQ(VornaFieldDelimiter(nullptr, text), nullptr);
    VornaConfig(nullptr, header);
}

} // namespace
