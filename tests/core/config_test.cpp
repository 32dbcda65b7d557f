#include "core/config_block.h"
#include "core/config_file.h"
#include "core/platform.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace core;

namespace {

class ConfigFileTest : public testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("tarvex-cfg-" + std::to_string(::getpid()) + "-" +
               testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        path = (dir / "TarvexApp.cfg").string();
    }
    void TearDown() override { fs::remove_all(dir); }

    static std::vector<char> slurp(const std::string& p) {
        std::ifstream f(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    }
    static void spit(const std::string& p, const std::vector<char>& bytes) {
        std::ofstream f(p, std::ios::binary | std::ios::trunc);
        f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    // A full-size file whose every byte is its offset's low byte, with a given index.
    static std::vector<char> patterned(std::int32_t index) {
        std::vector<char> b(kConfigBlockSize);
        for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<char>(i * 7 + 3);
        std::memcpy(b.data(), &index, 4);
        return b;
    }

    fs::path dir;
    std::string path;
};

TEST_F(ConfigFileTest, ShortFileGivesEmptyTableAndFullFileAtExit) {
    std::vector<char> bytes = patterned(5);
    bytes.pop_back();
    spit(path, bytes);
    ConfigBlock block;
    std::memset(&block, 0xAB, sizeof block);
    EXPECT_FALSE(ReadConfiguration(block, path));
    const std::vector<char> zero(kConfigBlockSize, 0);
    EXPECT_EQ(std::memcmp(&block, zero.data(), sizeof block), 0);
    ASSERT_TRUE(WriteConfiguration(block, path));
    EXPECT_EQ(fs::file_size(path), 31332u);
    EXPECT_EQ(slurp(path), zero);
}

TEST_F(ConfigFileTest, MissingFileGivesZeroBlock) {
    ConfigBlock block;
    std::memset(&block, 0x55, sizeof block);
    EXPECT_FALSE(ReadConfiguration(block, (dir / "none.cfg").string()));
    EXPECT_EQ(block.currentIndex, 0);
    EXPECT_EQ(FindLocationByName(block, ""), 0);
}

TEST_F(ConfigFileTest, IndexOutsideTableStartsAtZeroAndMinusOneSurvivesWrite) {
    struct Case { std::int32_t onDisk; std::int32_t loaded; } cases[] = {
        {32, 0}, {-1, 0}, {-7, 0}, {0x7fffffff, 0}, {31, 31}, {0, 0}, {17, 17}};
    for (const auto& c : cases) {
        spit(path, patterned(c.onDisk));
        ConfigBlock block;
        ASSERT_TRUE(ReadConfiguration(block, path));
        EXPECT_EQ(block.currentIndex, c.loaded) << "on disk " << c.onDisk;
    }
    // The Connect dialog's Delete sets -1; the file keeps it until the next start repairs it.
    ConfigBlock block;
    ReadConfiguration(block, path);
    block.currentIndex = -1;
    ASSERT_TRUE(WriteConfiguration(block, path));
    const std::vector<char> bytes = slurp(path);
    std::int32_t stored;
    std::memcpy(&stored, bytes.data(), 4);
    EXPECT_EQ(stored, -1);
}

TEST_F(ConfigFileTest, RoundTripIsByteIdenticalAndExactSize) {
    std::vector<char> bytes = patterned(3);
    bytes.resize(kConfigBlockSize + 100, 'x');  // bytes past the block are ignored
    spit(path, bytes);
    ConfigBlock block;
    ASSERT_TRUE(ReadConfiguration(block, path));
    ASSERT_TRUE(WriteConfiguration(block, path));
    bytes.resize(kConfigBlockSize);
    EXPECT_EQ(fs::file_size(path), 31332u);
    EXPECT_EQ(slurp(path), bytes);
    // No temporary file is left beside it.
    int files = 0;
    for (const auto& e : fs::directory_iterator(dir)) files += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1);
}

TEST_F(ConfigFileTest, FailedWriteLeavesOldFileAndNoTemporaryFile) {
    // A folder where the configuration should be: the finished temporary file cannot take its
    // place, and is not left behind.
    fs::create_directories(path);
    spit(path + "/inside", patterned(2));
    ConfigBlock block{};
    EXPECT_FALSE(WriteConfiguration(block, path));
    EXPECT_TRUE(fs::is_directory(path));
    int entries = 0;
    for (const auto& e : fs::directory_iterator(dir)) entries += e.path() != fs::path(path) ? 1 : 0;
    EXPECT_EQ(entries, 0);
}

TEST_F(ConfigFileTest, ALinkPlantedWhereATemporaryFileMightGoIsNeverWrittenThrough) {
    // The names a writer could once be known to use (pid-numbered, fixed) lead elsewhere: the
    // write makes its own new file and leaves their targets alone.
    const std::string victim = (dir / "victim").string();
    spit(victim, {'k', 'e', 'e', 'p'});
    for (const std::string& name : {path + "." + std::to_string(::getpid()) + ".tmp", path + ".tmp", path + ".new"}) {
        std::error_code ec;
        fs::create_symlink(victim, name, ec);
        // Windows lets only some users make links (and Wine none): nothing can be planted there.
        if (ec) GTEST_SKIP() << "no symbolic links here: " << ec.message();
    }
    ConfigBlock block{};
    block.currentIndex = 3;
    ASSERT_TRUE(WriteConfiguration(block, path));
    EXPECT_EQ(slurp(victim), (std::vector<char>{'k', 'e', 'e', 'p'}));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path)));
    // Two writes never share a temporary name: nothing else is left in the folder.
    ASSERT_TRUE(WriteConfiguration(block, path));
    int files = 0;
    for (const auto& e : fs::directory_iterator(dir)) files += fs::is_regular_file(fs::symlink_status(e.path())) ? 1 : 0;
    EXPECT_EQ(files, 2);  // the configuration and the victim
}

TEST_F(ConfigFileTest, InstalledFoldersBelowUsrNeverCountAsWritable) {
    // Even the superuser, who may create files there, keeps an installed copy's files in the
    // user's folder; a folder of the same name elsewhere is still used.
    if (!core::InPackageTree("/usr/lib")) GTEST_SKIP() << "this system has no package tree";
    fs::create_directories(dir / "usr" / "lib");
    const struct {
        std::string path;
        bool writable;
    } cases[] = {
        {"/usr/lib/TarvexApp.cfg", false},
        {"/usr/TarvexApp.cfg", false},
        {"/usr/lib/../lib/TarvexApp.cfg", false},
        {(dir / "usr" / "lib" / "TarvexApp.cfg").string(), true},
        {(dir / "TarvexApp.cfg").string(), true},
    };
    for (const auto& c : cases) EXPECT_EQ(FolderWritable(c.path), c.writable) << c.path;
}

TEST_F(ConfigFileTest, UnwritableProgramFolderUsesUserCopy) {
    // The program "folder" is a regular file: nothing can be created in it, as in an
    // installed copy under a read-only folder.
    spit((dir / "bin").string(), {'x'});
    ConfigPaths paths{(dir / "bin" / "TarvexApp.cfg").string(), (dir / "user" / "TarvexApp.cfg").string()};
    EXPECT_FALSE(FolderWritable(paths.beside));
    EXPECT_EQ(ConfigReadPath(paths), paths.beside);  // no user copy yet

    ConfigBlock block{};
    SetFieldText(block.locations[4].name, "Plant 4");
    EXPECT_EQ(WriteConfiguration(block, paths), paths.user);
    EXPECT_EQ(ConfigReadPath(paths), paths.user);
    ConfigBlock again;
    ASSERT_TRUE(ReadConfiguration(again, paths));
    EXPECT_EQ(FindLocationByName(again, "Plant 4"), 4);

    // A writable program folder is used directly and first.
    ConfigPaths local{path, paths.user};
    EXPECT_EQ(WriteConfiguration(block, local), path);
    EXPECT_EQ(ConfigReadPath(local), path);
}

TEST(ConfigPath, ExtensionReplacedOrAppended) {
    struct Case { const char* program; const char* cfg; } cases[] = {
        {"/opt/tarvex/bin/TarvexApp", "/opt/tarvex/bin/TarvexApp.cfg"},
        {"/opt/tarvex/bin/TarvexApp.exe", "/opt/tarvex/bin/TarvexApp.cfg"},
        {"/opt/tar.vex/TarvexApp", "/opt/tar.vex/TarvexApp.cfg"},
        {"/a/Tarvex.App.bin", "/a/Tarvex.App.cfg"},
    };
    for (const auto& c : cases) EXPECT_EQ(ConfigPathForProgram(c.program), c.cfg) << c.program;
}

TEST(LocationRecordLayout, OffsetsInTheBlock) {
    ConfigBlock block{};
    const auto* base = reinterpret_cast<const unsigned char*>(&block);
    LocationRecord& r = block.locations[2];
    r.comm.port = 77;
    r.addressFlags[31] = 0x01020304;
    const std::size_t rec = 4 + 979 * 2;
    EXPECT_EQ(base[rec + 969 + 9], 77);
    EXPECT_EQ(base[rec + 9 + 31 * 4], 0x04);  // little-endian
    EXPECT_EQ(base[rec + 9 + 31 * 4 + 3], 0x01);
    EXPECT_EQ(reinterpret_cast<const unsigned char*>(&block.locations[31]) - base, 4 + 979 * 31);
}

TEST(FieldText, UnterminatedTextsStayInsideTheirFields) {
    ConfigBlock block;
    std::memset(&block, 'Z', sizeof block);  // no terminator anywhere
    const LocationRecord& r = block.locations[0];
    EXPECT_EQ(FieldText(r.name).size(), 48u);
    EXPECT_EQ(FieldText(r.timeout), std::string(8, 'Z'));
    EXPECT_EQ(FieldText(r.directory).size(), 280u);
    EXPECT_EQ(FindLocationByName(block, std::string(48, 'Z')), 0);
    EXPECT_EQ(FindLocationByName(block, std::string(49, 'Z')), -1);  // would need the next field
    EXPECT_EQ(FindLocationByName(block, ""), -1);

    char field[8];
    EXPECT_FALSE(SetFieldText(field, "123456789"));
    EXPECT_EQ(FieldText(field), "1234567");
    EXPECT_EQ(field[7], '\0');
    EXPECT_TRUE(SetFieldText(field, "ab"));
    EXPECT_EQ(std::string(field, 8), std::string("ab\0\0\0\0\0\0", 8));
}

TEST(FindLocationByName, CaseSensitiveFirstFreeAndFullTable) {
    ConfigBlock block{};
    SetFieldText(block.locations[0].name, "Plant");
    SetFieldText(block.locations[2].name, "plant");
    SetFieldText(block.locations[3].name, "Plant");  // a duplicate: the first one answers
    EXPECT_EQ(FindLocationByName(block, "Plant"), 0);
    EXPECT_EQ(FindLocationByName(block, "plant"), 2);
    EXPECT_EQ(FindLocationByName(block, "PLANT"), -1);
    EXPECT_EQ(FindLocationByName(block, "Plan"), -1);
    EXPECT_EQ(FindLocationByName(block, ""), 1);
    for (int i = 0; i < kLocationCount; ++i)
        SetFieldText(block.locations[i].name, "L" + std::to_string(i));
    EXPECT_EQ(FindLocationByName(block, ""), -1);
    EXPECT_EQ(NewLocation(block, "/home/x/"), -1);
    EXPECT_EQ(FindLocationByName(block, "L31"), 31);
}

TEST(NewLocation, DefaultsInTheFirstFreeSlot) {
    ConfigBlock block;
    std::memset(&block, 0x5A, sizeof block);
    for (auto& r : block.locations) SetFieldText(r.name, "used");
    block.locations[6].name[0] = '\0';  // a deleted location: only its name was emptied
    ASSERT_EQ(NewLocation(block, "/home/op/"), 6);
    const LocationRecord& r = block.locations[6];
    EXPECT_EQ(r.nameLock, 0);
    EXPECT_EQ(r.type, kTypeDirect);
    EXPECT_EQ(r.autoRate, 0);
    EXPECT_EQ(r.addressFlags[0], 1);
    for (int i = 1; i < 32; ++i) EXPECT_EQ(r.addressFlags[i], 0) << i;
    EXPECT_EQ(FieldText(r.name), "");
    EXPECT_EQ(FieldText(r.call), "");
    EXPECT_EQ(FieldText(r.init), "ATE1V1X4Q0&C1&D2 S7=255 S0=0");
    EXPECT_EQ(FieldText(r.dial), "ATDT");
    EXPECT_EQ(FieldText(r.hangup), "~~~+++~~~ATH0");
    EXPECT_EQ(FieldText(r.ipAddress), "");
    EXPECT_EQ(FieldText(r.port), "3001");
    EXPECT_EQ(FieldText(r.timeout), "1");
    EXPECT_EQ(FieldText(r.directory), "/home/op/");
    const auto* comm = reinterpret_cast<const unsigned char*>(&r.comm);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(comm), 9), "718NMA04C");
    EXPECT_EQ(comm[9], 1);
    // Bytes of the slot beyond the texts are zero, not left over from the old record.
    EXPECT_EQ(r.name[47], 0);
    EXPECT_EQ(r.directory[279], 0);
}

TEST(DefaultDirectory, HomeWithSeparator) {
    const std::string d = DefaultDirectory();
    ASSERT_FALSE(d.empty());
    EXPECT_EQ(d.back(), static_cast<char>(fs::path::preferred_separator));
    if (const char* home = std::getenv("HOME")) {
        EXPECT_EQ(d.rfind(home, 0), 0u);
    }
}

}  // namespace
