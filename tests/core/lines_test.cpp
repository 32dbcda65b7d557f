/*
 * Pins the exact bytes of the list, history and status lines, and the order in which list lines
 * sort. Builders join the parts of a line with control characters and splitters take the same line
 * apart again: CR marks a terminal's header, TAB stands before a local file's date, VT before a
 * size or info. Those characters collate below the printable ones, so a list can be sorted on its
 * finished lines without splitting them. A change to a separator therefore touches the builders,
 * the splitters and the collation together.
 */
#include "core/address.h"
#include "core/history.h"
#include "core/list_lines.h"
#include "core/status.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace core;

namespace {

TEST(Collation, Table) {
    struct Case { std::string a, b; int sign; } cases[] = {
        {"a:\\x", "A:\\X", 0},                      // case does not count
        {"A:\\\rKV410", "A:\\!", -1},               // CR below every printable character
        {"A:\\\rKV410", "A:\\ ", -1},               // ... the blank included
        {"NAME\t01/01/2000", "NAME1\t01/01/2000", -1},  // TAB below printable: shorter name first
        {"A:\\F\v12", "A:\\F1", -1},                // VT too
        {"0:\\\r", "A:\\\r", -1},                   // digits before letters
        {"6:\\X", "A:\\\r", -1},
        {"Y:\\\r", "Z", -1},
        {"abc", "abcd", -1},                        // a prefix first
        {"", "a", -1},
        {"_", "a", -1},                             // letters fold to lower case
        {"\xe9", "z", 1},                           // bytes above 127 after ASCII
    };
    for (const auto& c : cases) {
        const int r = CollateLines(c.a, c.b);
        // Only the sign counts, so any positive or negative result is reduced to 1 or -1 before
        // the comparison.
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << '"' << c.a << "\" vs \"" << c.b << '"';
        // The swapped call must give the opposite sign; a comparison that fails this is no valid
        // order for a sort.
        const int back = CollateLines(c.b, c.a);
        EXPECT_EQ((back > 0) - (back < 0), -c.sign);
    }
}

TEST(Collation, HeadersBeforeTheirFilesAndDigitAddressesFirst) {
    std::vector<std::string> lines = {
        TerminalFileLine('B', "ZETA.DAT", false, "10"),
        TerminalHeaderLine('B', "KV450 V2.1"),
        TerminalFileLine('0', "alpha.txt"),
        TerminalFileLine('B', "alpha.txt", true, "7"),
        TerminalHeaderLine('0', ""),
        TerminalFileLine('B', "Beta.txt"),
    };
    // The line text alone decides: address 0 comes before B, the CR puts each header ahead of its
    // files, and alpha, Beta, ZETA follow with case ignored. The info after the VT does not
    // disturb the names.
    std::stable_sort(lines.begin(), lines.end(), CollateLess);
    const std::vector<std::string> want = {
        "0:\\\r", "0:\\alpha.txt", "B:\\\rKV450 V2.1", "B:\\alpha.txt\vU7", "B:\\Beta.txt",
        "B:\\ZETA.DAT\v10"};
    EXPECT_EQ(lines, want);
}

TEST(TerminalLines, BuildAndSplit) {
    struct Case {
        std::string line;
        bool header;
        std::string version, name;
        bool hasInfo, inUse;
        std::string info;
    } cases[] = {
        {TerminalHeaderLine('A', "KV410 V1.0"), true, "KV410 V1.0", "", false, false, ""},
        {TerminalHeaderLine('5', ""), true, "", "", false, false, ""},
        {TerminalFileLine('A', "DATA.TXT", true, "1234"), false, "", "DATA.TXT", true, true, "1234"},
        {TerminalFileLine('A', "DATA.TXT", false, "1234"), false, "", "DATA.TXT", true, false, "1234"},
        {TerminalFileLine('C', "U.BIN", false, ""), false, "", "U.BIN", true, false, ""},
        {TerminalFileLine('C', "NOINFO"), false, "", "NOINFO", false, false, ""},
        {"A:", false, "", "", false, false, ""},  // too short for a name: nothing read past the end
    };
    EXPECT_EQ(TerminalHeaderLine('A', "KV410 V1.0"), "A:\\\rKV410 V1.0");
    // A U directly after the VT marks a file in use and is not part of the info: "\vU1234" splits
    // into inUse and "1234". Empty info still counts as info, so U.BIN has hasInfo set, while
    // NOINFO, built without the argument, has not.
    EXPECT_EQ(TerminalFileLine('A', "DATA.TXT", true, "1234"), "A:\\DATA.TXT\vU1234");
    for (const auto& c : cases) {
        const TerminalLineParts p = SplitTerminalLine(c.line);
        EXPECT_EQ(p.header, c.header) << c.line;
        EXPECT_EQ(p.letter, c.line[0]);
        EXPECT_EQ(p.version, c.version);
        EXPECT_EQ(p.name, c.name);
        EXPECT_EQ(p.hasInfo, c.hasInfo);
        EXPECT_EQ(p.inUse, c.inUse);
        EXPECT_EQ(p.info, c.info);
    }
    // The word ends at the first blank; a text without one is returned whole.
    EXPECT_EQ(ModelWord("KV410 V1.0"), "KV410");
    EXPECT_EQ(ModelWord("HN700"), "HN700");
}

TEST(LocalLines, BuildAndSplit) {
    // Month, day and year are padded to a fixed width, so 3, 9, 2006 gives 03/09/2006. The size
    // passes through a signed 32-bit number, so from 2 GB up the text no longer tells the true
    // size.
    struct Case { std::string name; int m, d, y; std::int64_t size; std::string line; } cases[] = {
        {"POLL.DAT", 3, 9, 2006, 512, "POLL.DAT\t03/09/2006\v512"},
        {"BIG.BIN", 12, 31, 1999, 0x100000005LL, "BIG.BIN\t12/31/1999\v5"},      // low 32 bits
        {"HUGE.BIN", 1, 1, 2020, 0xFFFFFFFFLL, "HUGE.BIN\t01/01/2020\v-1"},     // signed
        {"E", 1, 2, 2000, 0, "E\t01/02/2000\v0"},
    };
    for (const auto& c : cases) {
        const std::string line = LocalLine(c.name, c.m, c.d, c.y, c.size);
        EXPECT_EQ(line, c.line);
        const LocalLineParts p = SplitLocalLine(line);
        EXPECT_EQ(p.name, c.name);
        // The date starts one TAB after the name and is ten characters long, so the expected text
        // can be cut from the line itself.
        EXPECT_EQ(p.date, line.substr(c.name.size() + 1, 10));
        EXPECT_EQ(p.size, line.substr(line.find('\v') + 1));
    }
    // Without a TAB the whole line is the name and the date stays empty.
    EXPECT_EQ(SplitLocalLine("ONLYNAME").name, "ONLYNAME");
    EXPECT_TRUE(SplitLocalLine("ONLYNAME").date.empty());
}

TEST(Addresses, LettersAndIndices) {
    for (int i = 0; i < kAddressCount; ++i) {
        const char c = AddressLetter(i);
        EXPECT_EQ(LetterToIndex(c), i) << c;
        EXPECT_EQ(AddressIndexChecked(c), i) << c;
    }
    // The digits follow the letters, so '6' holds the last index, 31, and 32 is the first one that
    // yields NUL.
    EXPECT_EQ(LetterToIndex('0'), 25);
    EXPECT_EQ(LetterToIndex('6'), 31);
    EXPECT_EQ(AddressLetter(32), '\0');
    EXPECT_EQ(AddressLetter(-1), '\0');
    // 'Z' and '7' lie just past the accepted letters and digits, and a lower-case letter is not
    // folded. The checked form answers -1 for each.
    for (char c : {'Z', '7', 'a', '?', '\0'}) EXPECT_EQ(AddressIndexChecked(c), -1) << int(c);
}

TEST(StatusTexts, EveryCodeAndTheGaps) {
    // The codes form two runs, 1 to 9 and 128 to 130, tested at their edges. 257 would pass for 1
    // if the code were cut to a byte.
    struct Case { int code; const char* text; } cases[] = {
        {1, "<OK>"}, {2, "<EOT>"}, {3, "<EOF>"}, {4, "<ACK>"}, {5, "<NAK>"}, {6, "<YES>"},
        {7, "<NO>"}, {8, "<USE>"}, {9, "<NONE>"}, {128, "<ERROR>"}, {129, "<LENGTH>"},
        {130, "<TIMEOUT>"}, {0, nullptr}, {10, nullptr}, {127, nullptr}, {131, nullptr},
        {257, nullptr}, {-1, nullptr}};
    for (const auto& c : cases) {
        const char* t = StatusText(c.code);
        if (c.text) {
            ASSERT_NE(t, nullptr) << c.code;
            EXPECT_STREQ(t, c.text);
            // The line carries the history kind R before the text, as in "R<OK>"; an unknown code
            // gives an empty line, not a bare R.
            EXPECT_EQ(StatusLine(c.code), std::string("R") + c.text);
        } else {
            EXPECT_EQ(t, nullptr) << c.code;
            EXPECT_EQ(StatusLine(c.code), "");
        }
    }
}

TEST(HistoryLines, KindLengthAndLabels) {
    EXPECT_EQ(HistoryLine('S', "Run X"), "SRun X");
    const std::string longText(300, 'q');
    // The limit of 255 includes the kind letter, so 254 characters of text fit and the rest of the
    // 300 is dropped.
    const std::string line = HistoryLine('I', longText);
    EXPECT_EQ(line.size(), 255u);
    EXPECT_EQ(line[0], 'I');
    EXPECT_EQ(HistoryLine('R', std::string(254, 'x')).size(), 255u);
    // An unknown kind gets an empty label, not a null pointer, so the result can be used as a
    // string directly.
    struct Case { char kind; const char* label; } cases[] = {
        {'S', "Send"}, {'s', "Send"}, {'R', "Recv"}, {'r', "Recv"}, {'I', "Info"}, {'i', "Info"},
        {'X', ""}, {'\0', ""}};
    for (const auto& c : cases) EXPECT_STREQ(HistoryLabel(c.kind), c.label) << c.kind;
}

}  // namespace
