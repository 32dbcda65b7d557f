// The initialisation-file reader and writer that the modem tool's settings and the library's
// port map share.
#include "core/ini_file.h"
#include "core/platform.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/resource.h>
#endif

using namespace core;

namespace {

namespace fs = std::filesystem;

// Gives a test an empty folder of its own and deletes it with its files when the object goes out
// of scope.
class TempFolder {
public:
    TempFolder() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process in the name: suites of other build trees run the same tests at once.
        path_ = fs::temp_directory_path() /
                ("tarvex-ini-" + std::to_string(ProcessId()) + "-" + std::string(info->name()));
        // A killed run may have left a folder whose process number has since been used again.
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~TempFolder() {
        // With an error code a failed removal is dropped, not thrown; an exception leaving a
        // destructor would end the process.
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    fs::path path_;
};

// Binary mode keeps the line ends as they are on disk, so comparisons hold byte for byte. A file
// that cannot be opened reads as an empty text.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
// The stream is a temporary and closes at the end of the statement, so the text is in the file
// before the next call reads it.
void spit(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

TEST(IniFile, ReadsWithDefaultsCaseAndLimits) {
    TempFolder dir;
    const std::string path = dir.file("t.INI");
    EXPECT_EQ(ReadIniString(path, "Modem", "Init", "dflt", 255), "dflt") << "no file";
    spit(path, "; comment\r\n[Other]\r\nInit=wrong\r\n[modem]\r\n  init =  ATZ \r\nDial=\"ATDP\"\r\nEmpty=\r\n" +
                   std::string("Long=") + std::string(300, 'x') + "\r\n");
    EXPECT_EQ(ReadIniString(path, "Modem", "Init", "dflt", 255), "ATZ") << "section and key in any case";
    EXPECT_EQ(ReadIniString(path, "Modem", "Dial", "dflt", 255), "ATDP") << "quotes taken off";
    EXPECT_EQ(ReadIniString(path, "Modem", "Empty", "dflt", 255), "") << "an empty value is a value";
    EXPECT_EQ(ReadIniString(path, "Modem", "Hangup", "dflt", 255), "dflt") << "missing key";
    EXPECT_EQ(ReadIniString(path, "Other", "Dial", "dflt", 255), "dflt") << "key of another section";
    EXPECT_EQ(ReadIniString(path, "Modem", "Long", "", 255), std::string(255, 'x'));
}

TEST(IniFile, WriteCreatesReplacesAndKeepsTheRest) {
    TempFolder dir;
    const std::string path = dir.file("t.INI");
    ASSERT_TRUE(WriteIniString(path, "Modem", "Init", "ATZ"));
    EXPECT_EQ(slurp(path), "[Modem]\nInit=ATZ\n");

    // The section is found in any case and keeps its own spelling, while a replaced key takes the
    // caller's: Init=old under [MODEM] becomes init=ATE0.
    spit(path, "; mine\n[Other]\nA=1\n\n[MODEM]\nInit=old\nDial=ATDT\n\n[Last]\nB=2\n");
    ASSERT_TRUE(WriteIniString(path, "Modem", "init", "ATE0"));
    ASSERT_TRUE(WriteIniString(path, "Modem", "ATCmd3", "ATI3"));
    ASSERT_TRUE(WriteIniString(path, "New", "K", "v"));
    EXPECT_EQ(slurp(path), "; mine\n[Other]\nA=1\n\n[MODEM]\ninit=ATE0\nDial=ATDT\nATCmd3=ATI3\n\n[Last]\nB=2\n\n[New]\nK=v\n")
        << "the key keeps its place; a new key ends its section; a new section goes last";
    EXPECT_EQ(ReadIniString(path, "Modem", "Init", "", 255), "ATE0");

    EXPECT_FALSE(WriteIniString(dir.file("no/such/dir/t.INI"), "Modem", "Init", "x"));
}

// A write the disk refuses halfway (here a file size limit below the new text) leaves the old
// file as it was and nothing beside it.
#ifndef _WIN32  // a process's file size limit (RLIMIT_FSIZE) is POSIX only
TEST(IniFile, AWriteThatFailsHalfwayLeavesTheOldFileWholeAndNothingBeside) {
    TempFolder dir;
    const std::string path = dir.file("t.INI");
    const std::string old = "[Ports]\nCOM1=/dev/ttyS0\n";
    spit(path, old);
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    // By default this signal ends the process; ignored, it lets the write past the limit return an
    // error instead.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit cap = before;
    // The old text has 24 bytes, so the limit is 28, while the new text with its COM2 line needs
    // 94. The hard limit stays as it was, because an ordinary process could not raise it again.
    cap.rlim_cur = old.size() + 4;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &cap), 0);
    // The result is kept and checked after the limit is lifted: an ASSERT here would leave the
    // test with the limit still set for the whole process.
    const bool written = WriteIniString(path, "Ports", "COM2", std::string(64, 'x'));
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(written);
    EXPECT_EQ(slurp(path), old);
    std::vector<std::string> names;
    // Listing the folder catches a half-written helper file left beside the old one.
    for (const auto& e : fs::directory_iterator(fs::path(path).parent_path())) names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"t.INI"});
}
#endif

}  // namespace
