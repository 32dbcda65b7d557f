// VornaConvert: the text written for each kind of format, and how it fails.
#include "fixture.h"
#include "system.h"
#include "vornaconv.h"

#include <thread>

namespace {

using vornatest::Bytes;
using vornatest::bytesOf;
using vornatest::fileOf;
using vornatest::textOf;
using vornatest::twoFields;

// Writes sample data files, converts them through VornaOpen, VornaConvert and VornaClose, and
// compares the resulting text byte for byte with strings put together in the test. A table covers
// delimiters, empty values, damaged lengths and leftover bytes, with one format, its records and
// the expected text per case. Separate tests cover a large file, outputs that cannot be written,
// an output that is the data file itself, a file that shrinks while open, and several handles at
// work at once. A result of 0 means success, 1 a problem with the text file, and 2 a failed read
// or no handle.
struct ConvertCase {
    const char* name;
    vorna_sample::Format format;
    std::vector<Bytes> records;
    std::string expected;
    Bytes tail = {};  // bytes after the last whole record
};

// Lets GoogleTest print the case name on failure rather than a byte dump of the whole struct.
std::ostream& operator<<(std::ostream& os, const ConvertCase& c) { return os << c.name; }

Bytes rec(const vorna_sample::Format& f, std::vector<std::string> values, std::string trailing = {})
{
    return vorna_sample::record(f, values, trailing);
}

vorna_sample::Format binaryDelimiters()
{
    vorna_sample::Format f = twoFields();
    // The explicit length keeps the zero byte; built from the bare literal, the string would end
    // before it. The same holds for the record delimiter below, which has its zero in the middle.
    f.fieldDelimiter = std::string("\0\xFF", 2);
    f.recordDelimiter = std::string("\x1E\0\n", 3);
    return f;
}

// With both delimiters empty nothing separates the values, so the records {A, B} and {C, empty}
// come out as "ABC".
vorna_sample::Format noDelimiters()
{
    vorna_sample::Format f = twoFields();
    f.fieldDelimiter.clear();
    f.recordDelimiter.clear();
    return f;
}

// Sixteen one-byte fields: most records fill every field, and those go out in one piece.
vorna_sample::Format oneByteFields()
{
    // Each field takes a length byte and a value byte, so a record has 32 bytes and the length of
    // field i sits at offset 2 * i.
    vorna_sample::Format f;
    f.fieldDelimiter = ";";
    f.recordDelimiter = "\n";
    for (int i = 0; i < 16; ++i)
        f.fields.push_back({"F", "", 1, 1});
    return f;
}

// A record whose first used length says more than the field holds.
Bytes damaged(std::uint8_t used)
{
    Bytes r = rec(twoFields(), {"ABCDEFGHIJ", "vwxyz"});
    r[0] = used;
    // Offset 11 is the second field's length byte: one length byte and ten value bytes of the
    // first field come before it. With 200 or 11 in both places, the values must still come out as
    // 10 and 5 characters.
    r[11] = used;
    return r;
}

std::vector<ConvertCase> convertCases()
{
    const auto plain = twoFields();
    const auto trailing8 = twoFields(true, 8);
    const auto binary = binaryDelimiters();
    const std::string fd("\0\xFF", 2);
    const std::string rd("\x1E\0\n", 3);
    const auto none = noDelimiters();
    const auto narrow = oneByteFields();
    const std::vector<std::string> letters = {"a", "b", "c", "d", "e", "f", "g", "h",
                                              "i", "j", "k", "l", "m", "n", "o", "p"};
    // Copies the sixteen letters and empties one, which makes a record that is not completely
    // filled. The delimiters around the empty value remain: without(0) starts with ";b" and
    // without(15) ends with "o;" and the line feed.
    auto without = [&](std::size_t field) {
        std::vector<std::string> v = letters;
        v[field].clear();
        return v;
    };
    Bytes overlong = rec(narrow, letters);
    // The field holds one byte, so a length of 9 has to be cut to 1 and the record must give the
    // same text as a full one.
    overlong[2 * 15] = 9;  // the last field's used length
    // The first case alternates full and partly filled records, so a switch between the two kinds
    // must neither lose nor repeat text.
    const std::string whole = "a;b;c;d;e;f;g;h;i;j;k;l;m;n;o;p\n";
    return {
        {"OneByteFieldsWholeAndPartRecordsInTurn", narrow,
         {rec(narrow, letters), rec(narrow, without(0)), rec(narrow, letters), rec(narrow, without(15)),
          overlong, rec(narrow, letters)},
         whole + ";b;c;d;e;f;g;h;i;j;k;l;m;n;o;p\n" + whole + "a;b;c;d;e;f;g;h;i;j;k;l;m;n;o;\n" + whole + whole},
        {"WholeValuesThenTrailingField", trailing8,
         {rec(trailing8, {"ABCDEFGHIJ", "vwxyz"}, "20260115"), rec(trailing8, {"ABCDEFGHIJ", "vwx"}, "20260116")},
         "ABCDEFGHIJ,vwxyz,20260115\r\nABCDEFGHIJ,vwx,20260116\r\n"},
        {"EmptySecondValue", plain, {rec(plain, {"AB", ""})}, "AB,\r\n"},
        {"TrailingWidth8", trailing8, {rec(trailing8, {"AB", ""}, "20260115")}, "AB,,20260115\r\n"},
        {"NoRecords", plain, {}, ""},
        {"EveryValueEmpty", plain, {rec(plain, {"", ""}), rec(plain, {"", ""})}, ",\r\n,\r\n"},
        {"FullValuesKeepTheirSpaces", plain, {rec(plain, {" padded   ", "12345"})},
         " padded   ,12345\r\n"},
        {"BinaryDelimiters", binary, {rec(binary, {"a", "b"}), rec(binary, {"", "c"})},
         "a" + fd + "b" + rd + fd + "c" + rd},
        {"BinaryValues", plain, {rec(plain, {std::string("\0\r\n", 3), "\xFF"})},
         std::string("\0\r\n,\xFF\r\n", 7)},
        {"NoDelimitersAtAll", none, {rec(none, {"A", "B"}), rec(none, {"C", ""})}, "ABC"},
        {"TruncatedLastRecordIgnored", plain, {rec(plain, {"one", "1"}), rec(plain, {"two", "2"})},
         "one,1\r\ntwo,2\r\n", Bytes(16, 'X')},
        {"UsedLengthAboveSizeCapped", plain, {damaged(200), damaged(11)},
         "ABCDEFGHIJ,vwxyz\r\nABCDEFGHIJ,vwxyz\r\n"},
    };
}

// TempDir is already a GoogleTest fixture, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class ConvertCases : public vornatest::TempDir, public ::testing::WithParamInterface<ConvertCase> {};

TEST_P(ConvertCases, WritesExactlyTheValuesAndDelimiters)
{
    const ConvertCase& c = GetParam();
    Bytes file = fileOf(c.format, c.records);
    // The tail goes behind the last whole record. In the truncated case it is 16 bytes, one short
    // of R = 17, so the record count below must still be 2.
    file.insert(file.end(), c.tail.begin(), c.tail.end());
    const std::string data = write("VORNA.TAB", file);
    // An existing text file is emptied first.
    const std::string text = write("VORNA.TXT", bytesOf("old text that must go"));

    void* job = VornaOpen(data.c_str());
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(VornaRecordCount(job), static_cast<int32_t>(c.records.size()));
    EXPECT_EQ(VornaConvert(job, text.c_str()), 0);
    VornaClose(job);
    // Both sides are strings with their own length, so zero bytes in values or delimiters are
    // compared too.
    EXPECT_EQ(textOf(read(text)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, ConvertCases, ::testing::ValuesIn(convertCases()),
                         [](const ::testing::TestParamInfo<ConvertCase>& i) {
                             // GoogleTest makes this part of the test name, so case names must be
                             // unique and use only letters, digits and underscores.
                             return std::string(i.param.name);
                         });

class Convert : public vornatest::TempDir {};

// Many records of the largest layout: the text crosses every internal read and write boundary.
TEST_F(Convert, LargeFileMatchesItsValues)
{
    // R is 16 * 41 + 12 = 668 here, so 3001 records make about 2 MB of data.
    vorna_sample::Format f;
    f.fieldDelimiter = ";";
    f.recordDelimiter = "\n";
    f.trailing = true;
    f.trailingWidth = 12;
    for (int i = 0; i < 16; ++i)
        f.fields.push_back({"F" + std::to_string(i), "", 1, 40});
    std::vector<Bytes> records;
    std::string expected;
    for (int r = 0; r < 3001; ++r) {
        std::vector<std::string> values;
        for (int i = 0; i < 16; ++i) {
            // Since 41 is prime, the length of each field runs through all values from 0 to 40 as
            // r grows, which mixes empty, partial and full fields. For r = 0 and i = 15 it is 45 %
            // 41 = 4, giving "PPPP".
            values.push_back(std::string(static_cast<std::size_t>((r * 7 + i * 3) % 41),
                                         static_cast<char>('A' + (r + i) % 26)));
            expected += values.back() + ";";
        }
        // The sum has 12 digits for each r, which fills the trailing width exactly.
        const std::string stamp = std::to_string(100000000000 + r);
        expected += stamp + "\n";
        records.push_back(rec(f, values, stamp));
    }
    const std::string data = write("BIG.TAB", fileOf(f, records));
    void* job = VornaOpen(data.c_str());
    ASSERT_NE(job, nullptr);
    ASSERT_EQ(VornaRecordCount(job), 3001);
    EXPECT_EQ(VornaConvert(job, path("BIG.TXT").c_str()), 0);
    VornaClose(job);
    EXPECT_EQ(textOf(read(path("BIG.TXT"))), expected);
}

TEST_F(Convert, FormatBlockAloneGivesEmptyText)
{
    const std::string data = write("VORNA.TAB", fileOf(twoFields(true, 12)));
    void* job = VornaOpen(data.c_str());
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(VornaRecordCount(job), 0);
    EXPECT_EQ(VornaConvert(job, path("VORNA.TXT").c_str()), 0);
    VornaClose(job);
    // TempDir::read gives empty bytes for a missing file as well, so the existence of the text
    // file is checked on its own.
    ASSERT_TRUE(std::filesystem::is_regular_file(path("VORNA.TXT")));
    EXPECT_EQ(std::filesystem::file_size(path("VORNA.TXT")), 0u);
}

TEST_F(Convert, TextFileThatCannotBeCreatedGives1)
{
    const std::string data = write("VORNA.TAB", fileOf(twoFields(), {rec(twoFields(), {"A", "B"})}));
    void* job = VornaOpen(data.c_str());
    ASSERT_NE(job, nullptr);
    // The folder "missing" does not exist, and the conversion is not expected to create it.
    EXPECT_EQ(VornaConvert(job, path("missing/VORNA.TXT").c_str()), 1);
    EXPECT_EQ(VornaConvert(job, dir_.string().c_str()), 1);  // a folder
    VornaClose(job);
}

TEST_F(Convert, ShortWriteGives1)
{
    const std::string data = write("VORNA.TAB", fileOf(twoFields(), {rec(twoFields(), {"A", "B"})}));
    void* job = VornaOpen(data.c_str());
    ASSERT_NE(job, nullptr);
    // The check is skipped where fullDevice gives no name, as not every system has such a device.
    if (const std::string full = vornatest::fullDevice(); !full.empty()) {
        EXPECT_EQ(VornaConvert(job, full.c_str()), 1);
    }
    // A device takes the text as it is.
    EXPECT_EQ(VornaConvert(job, vornatest::sinkDevice().c_str()), 0);
    VornaClose(job);
}

TEST_F(Convert, DataFileAsTextFileIsRefusedAndKept)
{
    const Bytes file = fileOf(twoFields(), {rec(twoFields(), {"A", "B"})});
    const std::string data = write("VORNA.TAB", file);
    // The alias is a second name for the data file. Comparing path strings would miss it, and the
    // conversion has to recognise the file itself.
    ASSERT_TRUE(vornatest::makeAlias(data, path("ALIAS.TXT")));
    void* job = VornaOpen(data.c_str());
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(VornaConvert(job, data.c_str()), 1);
    EXPECT_EQ(VornaConvert(job, path("ALIAS.TXT").c_str()), 1);
    VornaClose(job);
    // The refusal has to come before the output is emptied; otherwise the records would be lost
    // even though the result is 1.
    EXPECT_EQ(read(data), file);
}

// The file loses records after it was opened: the conversion stops with the read error and
// keeps the text of the records before.
TEST_F(Convert, FileShrunkAfterOpenStopsWithReadError)
{
    const auto f = twoFields();
    const std::string data =
        write("VORNA.TAB", fileOf(f, {rec(f, {"one", "1"}), rec(f, {"two", "2"}), rec(f, {"three", "3"})}));
    void* job = VornaOpen(data.c_str());
    ASSERT_NE(job, nullptr);
    ASSERT_EQ(VornaRecordCount(job), 3);
    // Keeps the 1056 byte format block, the first record of 17 bytes and 5 bytes of the second.
    // The handle counted 3 records before this, so the conversion runs into the missing data.
    std::filesystem::resize_file(data, 1056 + 17 + 5);
    EXPECT_EQ(VornaConvert(job, path("VORNA.TXT").c_str()), 2);
    EXPECT_EQ(textOf(read(path("VORNA.TXT"))), "one,1\r\n");

    uint8_t length = 0;
    char text[41];
    // Record 1 is cut off and fails, yet record 0 can still be read afterwards: a read error does
    // not make the handle useless.
    EXPECT_EQ(VornaFieldRead(job, 1, 0, &length, text), 2);
    EXPECT_EQ(VornaFieldRead(job, 0, 0, &length, text), 0);
    VornaClose(job);
}

TEST_F(Convert, HandlesConvertInParallel)
{
    const auto f = twoFields(true, 8);
    std::vector<std::string> expected(4);
    std::vector<void*> jobs;
    for (int k = 0; k < 4; ++k) {
        std::vector<Bytes> records;
        for (int r = 0; r < 2000; ++r) {
            const std::string a = "J" + std::to_string(k) + "R" + std::to_string(r);
            // The trailing text "STAMP0xx" has 8 characters, the width of the format. Handle
            // number and record number are part of the values, so text that strays into another
            // output shows up in the comparison.
            records.push_back(rec(f, {a, std::to_string(k)}, "STAMP" + std::to_string(k) + "xx"));
            expected[static_cast<std::size_t>(k)] += a + "," + std::to_string(k) + ",STAMP" + std::to_string(k) + "xx\r\n";
        }
        jobs.push_back(VornaOpen(write("D" + std::to_string(k) + ".TAB", fileOf(f, records)).c_str()));
        ASSERT_NE(jobs.back(), nullptr);
    }
    std::vector<std::thread> threads;
    // Starts at 99, which none of the expected results uses, so a slot that was never written is
    // noticed. Each thread stores only into its own element, so no lock is needed.
    std::vector<uint16_t> results(4, 99);
    for (int k = 0; k < 4; ++k)
        threads.emplace_back([&, k] {
            // The thread uses its own copy of k because the loop changes the variable while
            // threads run. The jobs vector is complete before the first thread starts and is only
            // read from then on.
            results[static_cast<std::size_t>(k)] =
                VornaConvert(jobs[static_cast<std::size_t>(k)], path("D" + std::to_string(k) + ".TXT").c_str());
        });
    // All threads must be joined before the results and text files are examined and the handles
    // are closed.
    for (auto& t : threads)
        t.join();
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(results[static_cast<std::size_t>(k)], 0);
        EXPECT_EQ(textOf(read(path("D" + std::to_string(k) + ".TXT"))), expected[static_cast<std::size_t>(k)]);
        VornaClose(jobs[static_cast<std::size_t>(k)]);
    }
}

TEST(ConvertHandle, NoHandleIsRefused)
{
    // The sink device accepts text, so the 2 can only come from the null handle.
    EXPECT_EQ(VornaConvert(nullptr, vornatest::sinkDevice().c_str()), 2);
}

} // namespace
