// The local listing and the rule that keeps a terminal's file name inside the local directory.
#include "ops/local_files.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>

namespace fs = std::filesystem;
using namespace ops;

namespace {

class LocalListing : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("tarvex-local-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    void write(const std::string& name, const std::string& data) {
        std::ofstream(dir / name, std::ios::binary) << data;
    }
    std::map<std::string, LocalFile> list() {
        std::map<std::string, LocalFile> out;
        LocalDirectoryListing listing;
        EXPECT_TRUE(listing.open(dir.string()));
        LocalFile f;
        while (listing.next(f)) out[f.name] = f;
        return out;
    }
    fs::path dir;
};

// A UTC instant as the file clock counts it.
fs::file_time_type Utc(int y, unsigned m, unsigned d, int hour) {
    using namespace std::chrono;
    const sys_days date = year{y} / month{m} / day{d};
    return file_clock::from_sys(sys_time<seconds>(date) + hours{hour});
}

}  // namespace

TEST_F(LocalListing, FilesOnlyWithSizeAndUtcDate) {
    write("DATA.TXT", "hello");
    write("empty", "");
    fs::create_directory(dir / "SUB");
    // Late on the 29th in UTC: a clock far east of Greenwich would already show the 1st.
    fs::last_write_time(dir / "DATA.TXT", Utc(2024, 2, 29, 23));
    ::setenv("TZ", "Etc/GMT-14", 1);
    ::tzset();
    const auto files = list();
    ::unsetenv("TZ");
    ::tzset();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_FALSE(files.count("SUB"));
    const LocalFile& f = files.at("DATA.TXT");
    EXPECT_EQ(f.size, 5);
    EXPECT_EQ(f.month, 2);
    EXPECT_EQ(f.day, 29);
    EXPECT_EQ(f.year, 2024);
    EXPECT_EQ(files.at("empty").size, 0);
}

TEST_F(LocalListing, SizeIsTheLowWordReadAsSigned) {
    std::ofstream(dir / "big").close();
    fs::resize_file(dir / "big", (uint64_t{1} << 32) + 5);    // sparse
    std::ofstream(dir / "huge").close();
    fs::resize_file(dir / "huge", uint64_t{3} << 30);
    const auto files = list();
    EXPECT_EQ(files.at("big").size, 5);
    EXPECT_EQ(files.at("huge").size, static_cast<int32_t>(0xC0000000u));
    EXPECT_LT(files.at("huge").size, 0);
}

TEST_F(LocalListing, NamesALineCannotCarryAreLeftOut) {
    write("ok.dat", "1");
    write("tab\there", "1");
    write("vt\vhere", "1");
    const auto files = list();
    EXPECT_EQ(files.size(), 1u);
    EXPECT_TRUE(files.count("ok.dat"));
}

TEST_F(LocalListing, MissingDirectoryCannotBeOpenedAndLookUpFindsFilesOnly) {
    LocalDirectoryListing listing;
    EXPECT_FALSE(listing.open((dir / "nope").string()));
    LocalFile f;
    EXPECT_FALSE(listing.next(f));
    write("X.DAT", "abc");
    fs::create_directory(dir / "D");
    ASSERT_TRUE(LookUpLocalFile((dir / "X.DAT").string()).has_value());
    EXPECT_EQ(LookUpLocalFile((dir / "X.DAT").string())->size, 3);
    EXPECT_FALSE(LookUpLocalFile((dir / "D").string()).has_value());
    EXPECT_FALSE(LookUpLocalFile((dir / "none").string()).has_value());
}

TEST(IsSafeLocalName, RefusesWhatCouldLeaveTheDirectory) {
    struct Case { const char* name; bool safe; } cases[] = {
        {"DATA.TXT", true}, {"...", true}, {"a.b.c", true},
        {"..\\evil", false}, {"a/b", false}, {"../x", false}, {"C:EVIL", false},
        {"C:\\x", false}, {".", false}, {"..", false}, {"", false}, {"/etc/passwd", false},
        {"a\rb", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsSafeLocalName(c.name), c.safe) << c.name;
}

TEST(JoinLocalPath, AddsASeparatorOnlyWhenMissing) {
    EXPECT_EQ(JoinLocalPath("/tmp/x/", "F.DAT"), "/tmp/x/F.DAT");
    EXPECT_EQ(JoinLocalPath("/tmp/x", "F.DAT"), "/tmp/x/F.DAT");
}
