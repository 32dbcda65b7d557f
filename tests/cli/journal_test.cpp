// The journal of the History: its line format, the address a History text names, rotation by
// size, and several writers sharing one file.
#include "ops/journal.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <sys/wait.h>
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

// Two programs writing at once, each rotating the log as it fills: every line of both is in one
// of the kept files, once, each program's in its order, and no file holds more than its size.
TEST_F(JournalFolder, TwoProgramsRotatingAtOnceLoseNoLine) {
    constexpr int kLines = 1500;
    constexpr std::size_t kMax = 4000, kKept = 400;  // enough kept files for every line
    fs::create_directories(dir);
    pid_t writers[2];
    for (int w = 0; w < 2; ++w) {
        writers[w] = ::fork();
        ASSERT_GE(writers[w], 0);
        if (writers[w] == 0) {
            ops::Journal journal(dir, w == 0 ? "TarvexApp" : "tarvex", kMax, kKept);
            int failed = 0;
            for (int i = 0; i < kLines; ++i) failed += !journal.append("L", 'A', "SLine " + std::to_string(i));
            ::_exit(failed == 0 ? 0 : 1);
        }
    }
    for (pid_t pid : writers) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::vector<fs::path> files = {dir / "journal.log"};
    for (std::size_t k = 1; fs::exists(dir / ("journal." + std::to_string(k) + ".log")); ++k)
        files.push_back(dir / ("journal." + std::to_string(k) + ".log"));
    ASSERT_GE(files.size(), 5u) << "several rotations";
    ASSERT_LT(files.size(), kKept + 1) << "none rotated away";
    // Oldest file first: each program's lines come in order, none missing, none twice.
    int next[2] = {0, 0};
    for (auto f = files.rbegin(); f != files.rend(); ++f) {
        EXPECT_LE(fs::file_size(*f), kMax) << *f;
        for (const std::string& l : lines(*f)) {
            const int w = l.find("\tTarvexApp\t") != std::string::npos ? 0 : 1;
            const int i = std::stoi(l.substr(l.rfind(' ') + 1));
            ASSERT_EQ(i, next[w]) << (w == 0 ? "TarvexApp" : "tarvex") << " in " << *f;
            ++next[w];
        }
    }
    EXPECT_EQ(next[0], kLines);
    EXPECT_EQ(next[1], kLines);
}

TEST_F(JournalFolder, AFolderThatCannotBeMadeIsReportedNotThrown) {
    fs::create_directories(dir);
    std::ofstream(dir / "file") << "x";
    ops::Journal journal(dir / "file" / "below", "tarvex");
    EXPECT_FALSE(journal.append("L", 'A', "SX"));
}

}  // namespace
