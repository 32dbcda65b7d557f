// The journal of the History: its line format, the address a History text names, rotation by
// size, and several writers sharing one file.
#include "ops/journal.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

class JournalFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps runs of the suite in other build trees out of this folder.
        dir = fs::temp_directory_path() / ("tarvex-journal-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    static std::vector<std::string> lines(const fs::path& p) {
        std::ifstream in(p);
        std::vector<std::string> out;
        for (std::string l; std::getline(in, l);) out.push_back(l);
        return out;
    }

    fs::path dir;
};

TEST_F(JournalFolder, EachHistoryLineCarriesDateTimeProgramLocationAndAddress) {
    ops::Journal journal(dir, "tarvex");
    ASSERT_TRUE(journal.appendExchange("North depot", 'A', std::string("DnLoad A:\\DATA.TXT"), std::nullopt, 4));
    ASSERT_TRUE(journal.append("North depot", '\0', "IPoll: A 3"));
    const auto got = lines(dir / "journal.log");
    ASSERT_EQ(got.size(), 3u);
    const std::regex stamp(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\t)");
    for (const auto& l : got) EXPECT_TRUE(std::regex_search(l, stamp)) << l;
    EXPECT_EQ(got[0].substr(20), "tarvex\tNorth depot\tA\tSend\tDnLoad A:\\DATA.TXT");
    EXPECT_EQ(got[1].substr(20), "tarvex\tNorth depot\tA\tRecv\t<ACK>");
    EXPECT_EQ(got[2].substr(20), "tarvex\tNorth depot\t-\tInfo\tPoll: A 3");
}

TEST(JournalEntry, SeparatorsInsideAFieldCannotSplitTheLine) {
    // Written escaped as `ls -b` shows them, so no ESC of a terminal's name reaches whoever reads
    // the log on a terminal either; the backslash of a terminal path stays as it is.
    EXPECT_EQ(ops::JournalEntry("tarvex", "Dock\t1\r\n", 'B', "RX\tY"), "tarvex\tDock\\t1\\r\\n\tB\tRecv\tX\\tY");
    EXPECT_EQ(ops::JournalEntry("tarvex", "North", 'A', "SDnLoad A:\\EVIL\nA:\\\x1b[2J"),
              "tarvex\tNorth\tA\tSend\tDnLoad A:\\EVIL\\nA:\\\\033[2J");
    // A status code without a text adds no line: only the sent one is there.
    EXPECT_EQ(ops::JournalEntry("TarvexApp", "", '\0', ""), "TarvexApp\t\t-\t\t");
}

TEST(JournalAddress, TheLetterOfTheTerminalTheTextNames) {
    const struct { const char* text; char address; } cases[] = {
        {"DnLoad A:\\DATA.TXT", 'A'},
        {"UpLoad 3:\\X", '3'},
        {"Run D:\\TEST.EXE", 'D'},
        {"Reset B", 'B'},
        {"Set date and time... of 6", '6'},
        {"Delete C:\\A:\\B", 'C'},
        {"Connect", '\0'},
        {"Polling", '\0'},
        {"Delete REPORT.TXT", '\0'},
        {"Reset Z", '\0'},       // no address letter
        {"Note X:\\", 'X'},
        {"AB:\\X", '\0'},        // the letter must start a word
        {"", '\0'},
    };
    for (const auto& c : cases) EXPECT_EQ(ops::AddressOfHistoryText(c.text), c.address) << c.text;
}

TEST_F(JournalFolder, ALogPastItsSizeMovesOnToTheNextFileAndKeepsTheLastOnes) {
    ops::Journal journal(dir, "tarvex", 400, 2);
    for (int i = 0; i < 40; ++i) ASSERT_TRUE(journal.append("L", 'A', "SLine " + std::to_string(i)));
    EXPECT_TRUE(fs::exists(dir / "journal.log"));
    EXPECT_TRUE(fs::exists(dir / "journal.1.log"));
    EXPECT_TRUE(fs::exists(dir / "journal.2.log"));
    EXPECT_FALSE(fs::exists(dir / "journal.3.log"));
    for (const char* f : {"journal.log", "journal.1.log", "journal.2.log"})
        EXPECT_LE(fs::file_size(dir / f), 400u) << f;
    // The newest line is in the current file, the ones before it in order behind it.
    const auto current = lines(dir / "journal.log");
    ASSERT_FALSE(current.empty());
    EXPECT_NE(current.back().find("Line 39"), std::string::npos);
    const auto older = lines(dir / "journal.1.log");
    ASSERT_FALSE(older.empty());
    const int lastOlder = std::stoi(older.back().substr(older.back().rfind(' ') + 1));
    const int firstCurrent = std::stoi(current.front().substr(current.front().rfind(' ') + 1));
    EXPECT_EQ(lastOlder + 1, firstCurrent);
}

TEST_F(JournalFolder, TwoWritersAppendToOneFileInTurn) {
    ops::Journal window(dir, "TarvexApp");
    ops::Journal command(dir, "tarvex");
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(window.append("West", 'A', "SW" + std::to_string(i)));
        ASSERT_TRUE(command.append("East", 'B', "SC" + std::to_string(i)));
    }
    const auto got = lines(dir / "journal.log");
    ASSERT_EQ(got.size(), 6u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NE(got[2 * i].find("TarvexApp\tWest\tA\tSend\tW" + std::to_string(i)), std::string::npos);
        EXPECT_NE(got[2 * i + 1].find("tarvex\tEast\tB\tSend\tC" + std::to_string(i)), std::string::npos);
    }
}

TEST_F(JournalFolder, AFolderThatCannotBeMadeIsReportedNotThrown) {
    fs::create_directories(dir);
    std::ofstream(dir / "file") << "x";
    ops::Journal journal(dir / "file" / "below", "tarvex");
    EXPECT_FALSE(journal.append("L", 'A', "SX"));
}

}  // namespace
