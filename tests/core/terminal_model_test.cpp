/*
 * Checks how a terminal's version text leads to its model and traits, and how names are compared
 * without regard to case. ModelOfVersion looks the first word up in the table behind Models and
 * returns a pointer to its entry, or null for an unknown word. RefusesFiles starts from the
 * version text as well, so an unknown terminal is treated as one that takes files.
 */
#include "core/terminal_model.h"
#include "core/text_case.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace core;

namespace {

TEST(TerminalModel, TheFirstWordOfTheVersionTextNamesTheModel) {
    // The whole word must match: KV4100 and HN80 are near misses, and a leading blank leaves no
    // word to look up. Case is ignored, but the entry found has its own spelling.
    struct Case {
        const char* version;
        const char* word;  // nullptr: no model
    } cases[] = {
        {"KV410 V1.20", "KV410"}, {"kV410 V1.20", "KV410"}, {"KV450", "KV450"},  {"KV480 x", "KV480"},
        {"HN700 V3.02", "HN700"}, {"hn800 v1.00", "HN800"}, {"Hn800", "HN800"},  {"KV4100 V1", nullptr},
        {"HN80 V1", nullptr},     {" HN800 V1", nullptr},   {"X", nullptr},      {"", nullptr},
    };
    for (const Case& c : cases) {
        const ModelTraits* m = ModelOfVersion(c.version);
        if (!c.word) {
            EXPECT_EQ(m, nullptr) << c.version;
            continue;
        }
        ASSERT_NE(m, nullptr) << c.version;
        EXPECT_STREQ(m->word, c.word) << c.version;
    }
}

// TraitsOf reads the table by position: a line out of order would give another model's traits.
TEST(TerminalModel, EveryModelHasItsOwnLineAndItsVersionTextNamesIt) {
    std::set<std::string> words;
    for (const ModelTraits& m : Models()) {
        EXPECT_EQ(TraitsOf(m.model).word, m.word);
        // The addresses are compared, so the loop has to run over references to the table itself
        // and not over copies.
        EXPECT_EQ(ModelOfVersion(m.version), &m) << m.version;
        EXPECT_TRUE(words.insert(m.word).second) << m.word;
    }
    // A model added to the table needs this count raised.
    EXPECT_EQ(words.size(), 5u);
}

TEST(TerminalModel, OnlyTheModelWithoutADriveRefusesFilesAndOnlyTheHn800TakesTheLongPacket) {
    struct Case {
        const char* version;
        bool refuses;
        bool longPacket;
    } cases[] = {
        {"KV410 V1.20", true, false}, {"kv410", true, false},         {"KV450 V2.10", false, false},
        {"KV480", false, false},      {"HN700 V3.02", false, false},  {"HN800 V1.00", false, true},
        {"HN8000 V1", false, false},  {"ZZ999 V1", false, false},     {"", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RefusesFiles(c.version), c.refuses) << c.version;
        const ModelTraits* m = ModelOfVersion(c.version);
        // An unknown version gives a null pointer, which counts here as no long packet.
        EXPECT_EQ(m && m->longPacket, c.longPacket) << c.version;
    }
}

TEST(TextCase, AsciiLettersOnlyFoldAndTheOrderIgnoresCase) {
    // The pairs @ and `, [ and {, and _ and 7F differ in the same bit, 0x20, as a capital and its
    // small letter. Folding by that bit without a check for letters would make them equal.
    struct Same {
        std::string_view a, b;
        bool same;
    } same[] = {
        {"main.exe", "MAIN.EXE", true}, {"Kv450", "kV450", true}, {"", "", true},
        {"MAIN.EX", "MAIN.EXE", false}, {"A_B", "A\x7f" "B", false},
        // Bytes outside ASCII are never folded, whatever the locale says.
        {"\xE9T\xC9", "\xC9T\xE9", false}, {"@", "`", false}, {"[", "{", false},
    };
    for (const Same& c : same) EXPECT_EQ(SameNoCase(c.a, c.b), c.same) << c.a << " / " << c.b;

    EXPECT_TRUE(LessNoCase("a.dat", "B.DAT"));
    EXPECT_TRUE(LessNoCase("B.DAT", "c.dat"));
    // Names that differ in case alone must be less in neither direction, or a sorted container
    // would hold both.
    EXPECT_FALSE(LessNoCase("Readme.txt", "README.TXT"));
    EXPECT_FALSE(LessNoCase("README.TXT", "readme.txt"));
    EXPECT_TRUE(LessNoCase("MAIN", "main.exe"));
    EXPECT_FALSE(LessNoCase("main.exe", "MAIN"));
    // A byte above 127 sorts after every ASCII one.
    EXPECT_TRUE(LessNoCase("Z", "\xC9"));
}

}  // namespace
