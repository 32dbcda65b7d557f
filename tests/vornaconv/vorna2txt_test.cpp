// vorna2txt as an operator runs it: exit codes, messages, the default text path, --info.
#include "fixture.h"
#include "run_program.h"

namespace {

using vornatest::fileOf;
using vornatest::textOf;
using vornatest::twoFields;

using ToolRun = testsupport::ProgramRun;

// Runs the built converter as a separate process, so a test judges it by exit code, output and the
// files it leaves.
ToolRun vorna2txt(const std::vector<std::string>& args)
{
    return testsupport::RunProgram(std::string(TARVEX_BINARY_DIR) + "/bin/vorna2txt", args);
}

class Vorna2Txt : public vornatest::TempDir {
protected:
    std::string sample(const std::string& name)
    {
        // The same f lays out the records and the file around them, so both agree on the
        // 8-character trailing field. The empty second field of the first record has to come out
        // as nothing between two commas: AB,,12345678.
        const auto f = twoFields(true, 8);
        return write(name, fileOf(f, {vorna_sample::record(f, {"AB", ""}, "12345678"),
                                      vorna_sample::record(f, {"CD", "x"}, "87654321")}));
    }
};

TEST_F(Vorna2Txt, ConvertsNextToTheDataFile)
{
    const std::string data = sample("VORNA.TAB");
    const ToolRun run = vorna2txt({data});
    EXPECT_EQ(run.exitCode, 0) << run.out;
    EXPECT_EQ(run.out, "2 records converted into " + path("VORNA.TXT") + "\n");
    const std::string text = "AB,,12345678\r\nCD,x,87654321\r\n";
    EXPECT_EQ(textOf(read(path("VORNA.TXT"))), text);

    // A name without an extension gets one; an explicit text path is used as given.
    write("plain", read(data));
    EXPECT_EQ(vorna2txt({path("plain")}).exitCode, 0);
    EXPECT_EQ(textOf(read(path("plain.TXT"))), text);
    EXPECT_EQ(vorna2txt({data, path("out.csv")}).exitCode, 0);
    EXPECT_EQ(textOf(read(path("out.csv"))), text);
}

TEST_F(Vorna2Txt, RefusesBadInputWithOneLineReason)
{
    auto bad = fileOf(twoFields());
    // Byte 1 of the file holds the header length, which the message quotes back.
    bad[1] = 31;
    const ToolRun header = vorna2txt({write("VORNA.TAB", bad)});
    EXPECT_EQ(header.exitCode, 1);
    EXPECT_EQ(header.out, "vorna2txt: not a Vorna data file: header length 31\n");
    EXPECT_FALSE(std::filesystem::exists(path("VORNA.TXT")));

    auto big = fileOf(twoFields());
    // Field descriptions of 64 bytes follow a 32-byte header, so 32 + 64 + 63 = 159 is the last
    // byte of the second one, its size.
    big[32 + 64 + 63] = 41;
    EXPECT_EQ(vorna2txt({write("BIG.TAB", big)}).out, "vorna2txt: not a Vorna data file: field 2: size 41\n");

    // All 100 bytes are 1, so the header length is wrong as well; the message shows that the
    // file's size is checked first.
    const ToolRun shortFile = vorna2txt({write("SHORT.TAB", vornatest::Bytes(100, 1))});
    EXPECT_EQ(shortFile.exitCode, 1);
    EXPECT_EQ(shortFile.out,
              "vorna2txt: not a Vorna data file: 100 bytes, shorter than the 1056-byte format block\n");

    const ToolRun missing = vorna2txt({path("NONE.TAB")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.out, "vorna2txt: cannot open " + path("NONE.TAB") + ": No such file or directory\n");
}

TEST_F(Vorna2Txt, RefusesATextFileItCannotWrite)
{
    const std::string data = sample("VORNA.TAB");
    // Exit code 3 stands for trouble with the text file; a data file that cannot be used gives 1.
    const ToolRun create = vorna2txt({data, path("no/VORNA.TXT")});
    EXPECT_EQ(create.exitCode, 3);
    EXPECT_EQ(create.out, "vorna2txt: cannot create " + path("no/VORNA.TXT") + ": No such file or directory\n");

    // /dev/full opens normally and fails only when bytes are written, so this reaches the write
    // error, not the create error above.
    const ToolRun full = vorna2txt({data, "/dev/full"});
    EXPECT_EQ(full.exitCode, 3);
    EXPECT_EQ(full.out, "vorna2txt: cannot write /dev/full: No space left on device\n");

    // Opening the data file for output could empty it before it is read, so its bytes are compared
    // to show that the refusal came first.
    const auto before = read(data);
    const ToolRun same = vorna2txt({data, data});
    EXPECT_EQ(same.exitCode, 3);
    EXPECT_EQ(same.out, "vorna2txt: cannot create " + data + ": it is the data file itself\n");
    EXPECT_EQ(read(data), before);
}

TEST_F(Vorna2Txt, InfoShowsTheFormatAndConvertsNothing)
{
    auto f = twoFields(true, 9);
    f.fieldDelimiter = std::string("\x01;", 2);
    const auto records = {vorna_sample::record(f, {"A", "B"}, "T")};
    // With 9 trailing bytes the record takes 26 bytes; the 6 added below make 32, which is one
    // record of 31 and 1 byte over.
    auto file = fileOf(f, records);
    // The record was laid out with 9 trailing bytes; read as 14 it needs 5 more. One byte more
    // is a partial record.
    file.insert(file.end(), 6, '!');
    const ToolRun run = vorna2txt({"--info", write("VORNA.TAB", file)});
    EXPECT_EQ(run.exitCode, 0) << run.out;
    for (const char* expected :
         {"field delimiter   \"\\x01;\" (length 2)\n", "record delimiter  \"\\r\\n\" (length 2)\n",
          "trailing field    yes, width 14 (the file says 9, read as 14)\n", "field count       2\n",
          "record length     31\n", "records           1 (1 byte after the last whole record, ignored)\n",
          "  1  \"FIRST\"                 \"First field\"", "  2  \"SECOND\"", "  T  (trailing field)"})
        EXPECT_NE(run.out.find(expected), std::string::npos) << expected << "\nin:\n" << run.out;
    EXPECT_FALSE(std::filesystem::exists(path("VORNA.TXT")));
}

TEST_F(Vorna2Txt, UsageErrors)
{
    // No file, an unknown option and one name too many all give 2; asking for help is no error.
    EXPECT_EQ(vorna2txt({}).exitCode, 2);
    EXPECT_EQ(vorna2txt({"--bogus", "x"}).exitCode, 2);
    EXPECT_EQ(vorna2txt({"a", "b", "c"}).exitCode, 2);
    EXPECT_EQ(vorna2txt({"--help"}).exitCode, 0);
}

} // namespace
