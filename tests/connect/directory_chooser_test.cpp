#include "ui/directory_chooser.h"

#include "test_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
const std::string S(1, ui::DirectoryChooser::kSeparator);

// A small tree under a private folder, which the tests treat as a second mounted volume:
//   <vol>/Alpha/Inner/   <vol>/beta/   <vol>/file.txt
class DirectoryChooserTest : public ::testing::Test {
protected:
    void SetUp() override {
        vol = testsupport::FreshCaseFolder("chooser").string() + S;
        fs::create_directories(vol + "Alpha" + S + "Inner");
        fs::create_directories(vol + "beta");
        std::FILE* f = std::fopen((vol + "file.txt").c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    }
    void TearDown() override { fs::remove_all(vol); }

    ui::DirectoryChooser Make() { return ui::DirectoryChooser({S, vol}, vol + "beta" + S); }

    std::string vol;
};

TEST_F(DirectoryChooserTest, OpensOnTheStoredPathWithItsDriveAndSubdirectories) {
    auto c = Make();
    c.open(vol + "Alpha");  // a stored path without its separator gets one
    EXPECT_EQ(c.path(), vol + "Alpha" + S);
    EXPECT_EQ(c.drive(), 1);  // the longer of the two drives it lies on
    EXPECT_EQ(c.entries(), (std::vector<std::string>{"[..]", "[Inner]"}));

    c.open(vol);
    EXPECT_EQ(c.entries(), (std::vector<std::string>{"[Alpha]", "[beta]"}));  // a root has no [..]
}

TEST_F(DirectoryChooserTest, AnEmptyOrForeignPathStartsAtTheDefaultDrivesRoot) {
    ui::DirectoryChooser onlyVolume({vol}, vol + "beta" + S);
    onlyVolume.open("");
    EXPECT_EQ(onlyVolume.path(), vol);
    onlyVolume.open("relative" + S + "x");
    EXPECT_EQ(onlyVolume.path(), vol);
}

TEST_F(DirectoryChooserTest, GoesDownAndUpButNotAboveTheDrive) {
    auto c = Make();
    c.open(vol);
    ASSERT_TRUE(c.enter(0));  // [Alpha]
    EXPECT_EQ(c.path(), vol + "Alpha" + S);
    ASSERT_TRUE(c.enter(1));  // [Inner]
    EXPECT_EQ(c.path(), vol + "Alpha" + S + "Inner" + S);
    EXPECT_EQ(c.entries(), std::vector<std::string>{"[..]"});
    ASSERT_TRUE(c.enter(0));  // [..]
    ASSERT_TRUE(c.enter(0));
    EXPECT_EQ(c.path(), vol);
    EXPECT_EQ(c.entries().front(), "[Alpha]");
    EXPECT_FALSE(c.enter(5));
}

TEST_F(DirectoryChooserTest, ChoosingADriveGoesToItsRootUnlessAlreadyOnIt) {
    auto c = Make();
    c.open(vol + "beta" + S);
    EXPECT_FALSE(c.chooseDrive(1));
    EXPECT_EQ(c.path(), vol + "beta" + S);
    EXPECT_TRUE(c.chooseDrive(0));
    EXPECT_EQ(c.path(), S);
    EXPECT_EQ(c.drive(), 0);
}

TEST_F(DirectoryChooserTest, TypedPathsAreCheckedBeforeTheyAreTaken) {
    struct Case {
        std::string typed;
        std::string after;  // the working path, and the edit's text, afterwards
    } cases[] = {
        {vol + "Alpha", vol + "Alpha" + S},                        // separator appended
        {vol + "beta" + S, vol + "beta" + S},                      // taken as typed
        {vol + "missing", vol + "beta" + S},                       // falls back
        {vol + "file.txt", vol + "beta" + S},                      // a file is no directory
        {vol + "Alpha" + S + ".." + S + "beta", vol + "beta" + S}, // no climbing out
        {vol + "Alpha" + S + "..", vol + "beta" + S},
        {"relative", vol + "beta" + S},                            // on no drive
        {vol + std::string(300, 'x'), vol + "beta" + S},           // longer than the field
    };
    for (const Case& k : cases) {
        auto c = Make();
        c.open(vol + "beta" + S);
        EXPECT_EQ(c.applyTyped(k.typed), k.after) << k.typed;
        EXPECT_EQ(c.path(), k.after) << k.typed;
    }
}

TEST_F(DirectoryChooserTest, TakingATypedPathListsItAndSelectsItsDrive) {
    auto c = Make();
    c.open(S);
    EXPECT_EQ(c.drive(), 0);
    c.applyTyped(vol + "Alpha");
    EXPECT_EQ(c.drive(), 1);
    EXPECT_EQ(c.entries(), (std::vector<std::string>{"[..]", "[Inner]"}));
}

TEST(SystemDrives, IncludeTheRootAndEndWithTheSeparator) {
    const auto drives = ui::SystemDrives();
    ASSERT_FALSE(drives.empty());
#ifdef _WIN32
    // The drive letters, the first one's root first ("C:\\").
    EXPECT_EQ(drives.front().substr(1), ":" + S);
#else
    EXPECT_EQ(drives.front(), S);
#endif
    for (const auto& d : drives) EXPECT_EQ(d.back(), ui::DirectoryChooser::kSeparator) << d;
}

}  // namespace
