// Scenario files: what a well-formed file builds, and the message a broken line gets.
#include "tarvex/sim/sim.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace tarvex::sim;

TEST(Scenario, ErrorsNameTheLine) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"terminal Z KV450", "1: no address: Z"},
        {"terminal A KV999", "1: no model: KV999 (KV410, KV450, KV480, HN700, HN800)"},
        {"\n\nfile X.TXT \"a\"", "3: file before any terminal"},
        {"terminal A KV450\n  file X.TXT \"open", "2: text without its closing quote"},
        {"terminal A KV450\n  file ../X.TXT \"a\"", "2: no file name: ../X.TXT"},
        {"terminal A KV450\n  in-use NONE.TXT", "2: in-use: no file NONE.TXT"},
        {"terminal A KV450\n  records 2 \"%s\"", "2: records <count> \"format with one %d\""},
        {"terminal A KV450\n  clock 20230229000000", "2: clock <YYYYMMDDhhmmss>"},
        {"terminal A KV450\ndrop 5%", "2: drop belongs before the first terminal"},
        {"drop 150%", "1: drop <share>, e.g. 5%"},
        {"terminal A KV450\n  bogus 1", "2: unknown word: bogus"},
        {"terminal A KV450\n  record \"\\q\"", "2: unknown escape \\q"},
    };
    for (const auto& c : cases) {
        // Each row gets a fresh line, because a terminal left by one text would matter to the
        // next: many rows use address A, and drop is refused once a terminal exists.
        Line line;
        std::string err;
        EXPECT_FALSE(Scenario::parse(c.text, ".", line, &err)) << c.text;
        EXPECT_EQ(err, c.message) << c.text;
    }
}

TEST(Scenario, ContentOfAParsedLine) {
    // The doubled backslashes reach the parser as escapes that it must turn into characters
    // itself; \x41, for example, becomes A. The lower-case hn700 shows that model words are
    // accepted in either case.
    const char* text = "seed 99\ndrop 5%\ndelay 2% 40\ncut-after 1000\n"
                       "terminal B KV450 \"KV450 V9.99\"\n  capacity 64\n"
                       "  file A.TXT \"one\\r\\ntwo \\\"2\\\"\\x41\"\n  file B.BIN size 3000\n  in-use B.BIN\n"
                       "  record \"R1\\r\"\n  records 3 \"N%03d,\"\n"
                       "terminal D hn700\n  application 5000 1200 \"STOCK\"\n  vorna 2\n  take-ms 50\n"
                       "  block 100\n  run DIAG\n  silent\n";
    Line line;
    std::string err;
    ASSERT_TRUE(Scenario::parse(text, ".", line, &err)) << err;
    const Faults f = line.faults();
    EXPECT_EQ(f.seed, 99u);
    EXPECT_DOUBLE_EQ(f.drop, 0.05);
    EXPECT_DOUBLE_EQ(f.delay, 0.02);
    EXPECT_EQ(f.delayMs, 40);
    EXPECT_EQ(f.cutAfter, 1000u);

    Terminal* b = line.terminal('B');
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->model(), Model::KV450);
    EXPECT_EQ(b->version, "KV450 V9.99");
    EXPECT_EQ(b->capacityKb, 64u);
    const std::string a(b->file("A.TXT")->data.begin(), b->file("A.TXT")->data.end());
    EXPECT_EQ(a, "one\r\ntwo \"2\"A");
    EXPECT_EQ(b->file("b.bin")->data.size(), 3000u);
    EXPECT_TRUE(b->file("B.BIN")->inUse);
    // Files count in whole kilobytes, rounded up: the 13 bytes of A.TXT take 1 and the 3000 bytes
    // of B.BIN take 3, which leaves 60 of 64.
    EXPECT_EQ(b->freeKb(), 64u - 1 - 3);
    // One record comes from the record statement and three from records 3, whose format is filled
    // with 1, 2 and 3; the entry at index 3 is therefore N003.
    ASSERT_EQ(b->records.size(), 4u);
    EXPECT_EQ(std::string(b->records[3].bytes.begin(), b->records[3].bytes.end()), "N003,");
    EXPECT_EQ(b->records[0].id, 1);

    Terminal* d = line.terminal('D');
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->version, "HN700 V3.02") << "the model's own version text";
    const Bytes& image = d->file("MAIN.EXE")->data;
    ASSERT_EQ(image.size(), 5000u);
    // Both numbers of the application statement are stored high byte first: 5000 is 0x13 0x88 and
    // 1200 is 0x04 0xB0. The first is also the size of the image.
    EXPECT_EQ(image[51] << 8 | image[52], 5000);
    EXPECT_EQ(image[53] << 8 | image[54], 1200);
    // The count of 2 adds 39 bytes twice to a fixed 1056, 1134 in all.
    EXPECT_EQ(d->file("VORNA.TAB")->data.size(), 1056u + 2 * 39);
    EXPECT_EQ(d->applicationTakeMs, 50);
    EXPECT_EQ(d->readBlockSize, 100u);
    EXPECT_TRUE(d->silent);
}

// What is no file to read is refused by name, with the statement and its line: a folder, a
// device that never ends, a file that is not there; the scenario itself the same.
TEST(Scenario, WhatIsNoFileIsRefusedNamingTheStatementAndItsLine) {
    const std::string dir = ::testing::TempDir() + "scenario-folder";
    std::filesystem::create_directories(dir);
    struct Case {
        std::string from;
        std::string why;  // what the message ends with; empty: the system's own words
    };
    // Nothing creates "none" in the folder, so the second path does not exist. Its wording comes
    // from the system and differs between platforms, so only the presence of some text after the
    // head is checked.
    std::vector<Case> cases = {{dir, "a folder, not a file"}, {dir + "/none/P.BIN", ""}};
    if (std::filesystem::exists("/dev/zero")) cases.push_back({"/dev/zero", "not a regular file"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        Line line;
        std::string err;
        EXPECT_FALSE(Scenario::parse("terminal C KV480\n  file P.BIN from " + c.from + "\n", ".", line, &err));
        const std::string head = "2: file P.BIN from " + c.from + ": ";
        EXPECT_EQ(err.substr(0, head.size()), head);
        EXPECT_GT(err.size(), head.size());
        if (!c.why.empty()) {
            EXPECT_EQ(err.substr(head.size()), c.why);
        }

        // The same path is now read as the scenario itself, so there is no line to name and the
        // message starts with the path. The 2 covers the colon and space after it.
        EXPECT_FALSE(Scenario::load(c.from, line, &err));
        EXPECT_EQ(err.substr(0, c.from.size() + 2), c.from + ": ");
        if (!c.why.empty()) {
            EXPECT_EQ(err.substr(c.from.size() + 2), c.why);
        }
    }
    std::filesystem::remove_all(dir);
}

TEST(Scenario, FilesFromDiskAndTheDemo) {
    const std::string dir = ::testing::TempDir();
    {
        // Both streams are temporaries that close at the end of their statements, so the files are
        // complete on disk before load() reads them.
        std::ofstream(dir + "/payload.bin", std::ios::binary) << "bytes\x01\x02";
        std::ofstream(dir + "/line.sim") << "terminal C KV480\n  file P.BIN from payload.bin\n";
    }
    Line line;
    std::string err;
    // payload.bin is given without a folder and is looked up beside the scenario file. Its 5
    // letters and 2 control bytes make the 7 expected below.
    ASSERT_TRUE(Scenario::load(dir + "/line.sim", line, &err)) << err;
    EXPECT_EQ(line.terminal('C')->file("P.BIN")->data.size(), 7u);
    EXPECT_FALSE(Scenario::load(dir + "/none.sim", line, &err));

    Line demo;
    Scenario::demo(demo);
    EXPECT_EQ(demo.addresses(), (std::vector<char>{'A', 'B', 'C', 'D', 'E'}));
    const Model models[] = {Model::KV410, Model::KV450, Model::KV480, Model::HN700, Model::HN800};
    for (int i = 0; i < 5; ++i) {
        Terminal* t = demo.terminal(char('A' + i));
        EXPECT_EQ(t->model(), models[i]);
        EXPECT_EQ(t->version.substr(0, 5), modelName(models[i])) << "model word first";
    }
    EXPECT_TRUE(demo.terminal('D')->hasFile("MAIN.EXE"));
    EXPECT_TRUE(demo.terminal('D')->hasFile("VORNA.TAB"));
    EXPECT_FALSE(demo.terminal('A')->records.empty());
}
