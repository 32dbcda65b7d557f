// The local listing and the rule that keeps a terminal's file name inside the local directory.
#include "test_folder.h"
#include "ops/local_files.h"
#include "ops/local_write.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <algorithm>
#include <map>
#include <vector>
#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace fs = std::filesystem;
using namespace ops;

namespace {

// Checks the local side of a copy: what a folder listing shows, which names may be joined to the
// folder, and how a new file takes an old one's place. The fixture gives a test its own folder,
// seeds it with write() and compares two views of it: list() goes through the listing under test,
// entries() reads the directory directly. A replacement runs in a fixed order: create() opens a
// temporary file beside the target, the caller fills it, and commit() moves it into place. Without
// a commit the temporary file has to vanish and the target stay untouched.
class LocalListing : public ::testing::Test {
protected:
    void SetUp() override {
        dir = testsupport::FreshCaseFolder("local");
    }
    // Runs after the test body has returned, so replacements local to the body are already
    // destroyed and hold no open file here.
    void TearDown() override { fs::remove_all(dir); }
    void write(const std::string& name, const std::string& data) {
        // The unnamed stream is destroyed at the end of the statement, which flushes and closes
        // the file before the next step looks at it. Binary mode keeps the byte count equal to
        // data.size() on Windows too.
        std::ofstream(dir / name, std::ios::binary) << data;
    }
    // Keyed by name, so tests do not depend on directory order. A failed open is recorded with
    // EXPECT because ASSERT cannot be used in a function that returns a value; the loop then ends
    // at once, as next() answers false on an unopened listing.
    std::map<std::string, LocalFile> list() {
        std::map<std::string, LocalFile> out;
        LocalDirectoryListing listing;
        EXPECT_TRUE(listing.open(dir.string()));
        LocalFile f;
        while (listing.next(f)) out[f.name] = f;
        return out;
    }
    // A file that cannot be opened reads as an empty string, so a missing file and an empty one
    // look alike here.
    std::string read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // A symbolic link at at to target; false where the file system makes none.
    static bool link(const fs::path& target, const fs::path& at) {
        // With an error code the call does not throw, so a system without links leads to a skipped
        // test instead of an exception.
        std::error_code ec;
        fs::create_symlink(target, at, ec);
        return !ec;
    }
    // Every entry of the folder, links included, by name.
    std::vector<std::string> entries() {
        std::vector<std::string> out;
        // Directory order is unspecified; the sort below makes the result comparable with a
        // literal vector.
        for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
    fs::path dir;
};

#ifndef _WIN32
// A UTC instant as the file clock counts it.
fs::file_time_type Utc(int y, unsigned m, unsigned d, int hour) {
    using namespace std::chrono;
    const sys_days date = year{y} / month{m} / day{d};
    // The epoch of the file clock is up to the library, so the system time has to be converted,
    // not just cast.
    return file_clock::from_sys(sys_time<seconds>(date) + hours{hour});
}
#endif

}  // namespace

#ifndef _WIN32  // TZ names of the tz database: the C library of Windows knows none
TEST_F(LocalListing, FilesOnlyWithSizeAndUtcDate) {
    write("DATA.TXT", "hello");
    write("empty", "");
    fs::create_directory(dir / "SUB");
    // Late on the 29th in UTC: a clock far east of Greenwich would already show the 1st.
    fs::last_write_time(dir / "DATA.TXT", Utc(2024, 2, 29, 23));
    ::setenv("TZ", "Etc/GMT-14", 1);
    ::tzset();
    // Etc names carry an inverted sign: Etc/GMT-14 is 14 hours ahead of UTC, where 23:00 on 29
    // February is already 13:00 on 1 March. The listing must be read while that zone is set. The
    // zone belongs to the whole process, so it is taken back before the first ASSERT can leave the
    // test.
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
#endif

TEST_F(LocalListing, SizeIsTheLowWordReadAsSigned) {
    std::ofstream(dir / "big").close();
    // 2^32 + 5 has the low word 5, so the four gigabytes above it disappear from the reported
    // size.
    fs::resize_file(dir / "big", (uint64_t{1} << 32) + 5);    // sparse
    std::ofstream(dir / "huge").close();
    fs::resize_file(dir / "huge", uint64_t{3} << 30);
    const auto files = list();
    EXPECT_EQ(files.at("big").size, 5);
    // 3 * 2^30 is 0xC0000000; with the top bit set it reads as -1073741824 in 32 signed bits.
    EXPECT_EQ(files.at("huge").size, static_cast<int32_t>(0xC0000000u));
    EXPECT_LT(files.at("huge").size, 0);
}

TEST_F(LocalListing, NamesALineCannotCarryAreLeftOut) {
    write("ok.dat", "1");
    write("tab\there", "1");
    // Where the file system refuses such a name, write() creates nothing and the expected count is
    // still one.
    write("vt\vhere", "1");
    const auto files = list();
    EXPECT_EQ(files.size(), 1u);
    EXPECT_TRUE(files.count("ok.dat"));
}

// A copy in progress (its temporary file beside the target) is no file of the user's: the listing
// leaves it out, and only it. Names that merely look a little like one stay.
TEST_F(LocalListing, ACopyInProgressIsLeftOut) {
    LocalFileReplacement copying;
    ASSERT_TRUE(copying.create((dir / "SHIFTS.DAT").string()));
    std::fputs("half", copying.file());
    std::fflush(copying.file());
    const std::string temp = fs::path(copying.temporaryPath()).filename().string();
    EXPECT_TRUE(IsCopyInProgressName(temp)) << temp;
    // Each name misses the temporary pattern (dot, target name, dot, 16 hex digits, ".part") in
    // some detail: no digits, 15 digits, a "g" among them, no leading dot, another ending, an
    // underscore for the dot, or no target name.
    const char* kept[] = {"x.part", ".x.part", ".SHIFTS.DAT.0123456789abcde.part", ".SHIFTS.DAT.0123456789abcdeg.part",
                          "SHIFTS.DAT.0123456789abcdef.part", ".SHIFTS.DAT.0123456789abcdef.tmp",
                          ".SHIFTS.DAT_0123456789abcdef.part", ".0123456789abcdef.part"};
    for (const char* name : kept) {
        EXPECT_FALSE(IsCopyInProgressName(name)) << name;
        write(name, "1");
    }
    write("SHIFTS.DAT", "old");
    const auto files = list();
    // The eight kept names and SHIFTS.DAT make nine; the open temporary file would be the tenth.
    EXPECT_EQ(files.size(), std::size(kept) + 1);
    EXPECT_FALSE(files.count(temp));
    EXPECT_TRUE(files.count("SHIFTS.DAT"));
    EXPECT_TRUE(IsCopyInProgressName(".A.0123456789abcdef.part"));
}

TEST_F(LocalListing, MissingDirectoryCannotBeOpenedAndLookUpFindsFilesOnly) {
    LocalDirectoryListing listing;
    EXPECT_FALSE(listing.open((dir / "nope").string()));
    LocalFile f;
    // A failed open must leave next() at its end; list() relies on this to stop.
    EXPECT_FALSE(listing.next(f));
    write("X.DAT", "abc");
    fs::create_directory(dir / "D");
    // ASSERT, because the next line dereferences the optional, which is undefined when it is
    // empty.
    ASSERT_TRUE(LookUpLocalFile((dir / "X.DAT").string()).has_value());
    EXPECT_EQ(LookUpLocalFile((dir / "X.DAT").string())->size, 3);
    EXPECT_FALSE(LookUpLocalFile((dir / "D").string()).has_value());
    EXPECT_FALSE(LookUpLocalFile((dir / "none").string()).has_value());
}

TEST(IsSafeLocalName, RefusesWhatCouldLeaveTheDirectory) {
    // Both slashes are refused on every system, and so is the colon: "C:EVIL" on Windows means a
    // file in the current directory of drive C. "..." is an ordinary name, unlike "." and "..".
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
    // The system's own separator goes between (a backslash on Windows).
    const std::string sep(1, char(fs::path::preferred_separator));
    EXPECT_EQ(JoinLocalPath("/tmp/x", "F.DAT"), "/tmp/x" + sep + "F.DAT");
}

TEST_F(LocalListing, PathTakenCountsLinksWhetherTheirTargetExistsOrNot) {
    write("FILE.DAT", "x");
    fs::create_directory(dir / "SUB");
    // NOWHERE is never created, so the second link dangles. A check that follows links, as
    // fs::exists does, would call that name free.
    if (!link(dir / "FILE.DAT", dir / "GOOD.LNK") || !link(dir / "NOWHERE" / "X.DAT", dir / "BROKEN.LNK"))
        GTEST_SKIP() << "no symbolic links here";
    struct Case { const char* name; bool taken; } cases[] = {
        {"FILE.DAT", true}, {"SUB", true}, {"GOOD.LNK", true}, {"BROKEN.LNK", true}, {"NONE.DAT", false},
    };
    for (const Case& c : cases) EXPECT_EQ(LocalPathTaken((dir / c.name).string()), c.taken) << c.name;
}

TEST_F(LocalListing, ReplacementTakesTheTargetsPlaceOnlyWhenCommitted) {
    write("OLD.DAT", "the user's old file");
    const std::string target = (dir / "OLD.DAT").string();
    {
        LocalFileReplacement out;
        ASSERT_TRUE(out.create(target));
        std::fputs("half a co", out.file());
        EXPECT_EQ(read(target), "the user's old file") << "nothing touches the target while copying";
        // Staying in the same directory keeps both names on one file system, where a rename needs
        // no copying of data.
        EXPECT_EQ(fs::path(out.temporaryPath()).parent_path(), dir) << "beside it, for one rename";
        out.discard();
    }
    EXPECT_EQ(read(target), "the user's old file");
    // Uses entries(), because list() leaves temporary names out and would hide a leftover.
    EXPECT_EQ(entries(), std::vector<std::string>{"OLD.DAT"}) << "no partial file behind";
    {
        LocalFileReplacement dropped;  // going out of scope uncommitted is a discard
        ASSERT_TRUE(dropped.create((dir / "NEW.DAT").string()));
        std::fputs("partial", dropped.file());
    }
    EXPECT_EQ(entries(), std::vector<std::string>{"OLD.DAT"});

    LocalFileReplacement out;
    ASSERT_TRUE(out.create(target));
    std::fputs("the whole copy", out.file());
    ASSERT_TRUE(out.commit());
    EXPECT_EQ(out.file(), nullptr);
    EXPECT_EQ(read(target), "the whole copy");
    EXPECT_EQ(entries(), std::vector<std::string>{"OLD.DAT"});
}

TEST_F(LocalListing, ReplacementNeverWritesThroughALink) {
    const fs::path outside = dir / "outside";
    fs::create_directory(outside);
    fs::create_directory(dir / "local");
    std::ofstream(outside / "KEEP.DAT") << "not yours";
    if (!link(outside / "KEEP.DAT", dir / "local" / "KEEP.DAT") ||
        !link(outside / "MADE.DAT", dir / "local" / "MADE.DAT"))  // broken
        GTEST_SKIP() << "no symbolic links here";
    // Opening either name for writing would follow the link: KEEP.DAT would overwrite the outside
    // file, MADE.DAT would create one. Renaming over the name replaces the link itself.
    for (const char* name : {"KEEP.DAT", "MADE.DAT"}) {
        LocalFileReplacement out;
        ASSERT_TRUE(out.create((dir / "local" / name).string()));
        std::fputs("copied", out.file());
        ASSERT_TRUE(out.commit()) << name;
        EXPECT_FALSE(fs::is_symlink(dir / "local" / name)) << name << ": the link itself was replaced";
        EXPECT_EQ(read(dir / "local" / name), "copied") << name;
    }
    EXPECT_EQ(read(outside / "KEEP.DAT"), "not yours");
    EXPECT_FALSE(fs::exists(outside / "MADE.DAT")) << "nothing created outside the local folder";
}

TEST_F(LocalListing, ReplacementKeepsTheOldFilesPermissionBits) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows files carry no permission bits";
#else
    // A private file stays private, a shared one stays shared; the umask narrows neither.
    const mode_t mask = ::umask(077);
    // Under umask 077 a newly created file loses its group and other bits, so 0664 would come out
    // as 0600 unless the bits are set explicitly.
    for (const fs::perms bits : {fs::perms(0600), fs::perms(0640), fs::perms(0664)}) {
        write("KEEP.DAT", "old");
        fs::permissions(dir / "KEEP.DAT", bits);
        LocalFileReplacement out;
        ASSERT_TRUE(out.create((dir / "KEEP.DAT").string()));
        // Checked before a byte is written, so a private file's new content is not readable by
        // others even during the copy.
        EXPECT_EQ(fs::status(out.temporaryPath()).permissions() & fs::perms::all, bits) << "from the start";
        std::fputs("new", out.file());
        ASSERT_TRUE(out.commit());
        EXPECT_EQ(fs::status(dir / "KEEP.DAT").permissions() & fs::perms::all, bits);
        EXPECT_EQ(read(dir / "KEEP.DAT"), "new");
    }
    ::umask(mask);
#endif
}

TEST_F(LocalListing, ReplacementsOfOneTargetNeverShareATemporaryName) {
    // Both stay open at once, so the second create() meets the first one's temporary file.
    LocalFileReplacement a, b;
    ASSERT_TRUE(a.create((dir / "X.DAT").string()));
    ASSERT_TRUE(b.create((dir / "X.DAT").string()));
    EXPECT_NE(a.temporaryPath(), b.temporaryPath());
    EXPECT_EQ(fs::path(a.temporaryPath()).filename().string().rfind(".X.DAT.", 0), 0u) << "hidden, named after it";
}

TEST_F(LocalListing, ReplacementThatCannotTakeThePlaceLeavesEverythingAsItWas) {
    fs::create_directory(dir / "SUB.DAT");
    write("SUB.DAT/INSIDE", "kept");
    LocalFileReplacement out;
    // Creating succeeds although the target is a folder; the conflict only shows at commit().
    ASSERT_TRUE(out.create((dir / "SUB.DAT").string()));
    std::fputs("copied", out.file());
    EXPECT_FALSE(out.commit()) << "a file cannot take a folder's place";
    EXPECT_EQ(read(dir / "SUB.DAT" / "INSIDE"), "kept");
    // The replacement is still in scope here, so the failed commit itself has removed the
    // temporary file.
    EXPECT_EQ(entries(), std::vector<std::string>{"SUB.DAT"});
    // A writer that opens the temporary file by its path itself.
    LocalFileReplacement byPath;
    ASSERT_TRUE(byPath.create((dir / "TEXT.TXT").string()));
    // Handing over gives up the stream but keeps the temporary name, so commit() still works after
    // another writer has filled the file.
    ASSERT_TRUE(byPath.handOver());
    EXPECT_EQ(byPath.file(), nullptr);
    std::ofstream(byPath.temporaryPath()) << "written by name";
    ASSERT_TRUE(byPath.commit());
    EXPECT_EQ(read(dir / "TEXT.TXT"), "written by name");
    // The same object is used again after its failed commit; with no parent folder there is no
    // place for a temporary file.
    EXPECT_FALSE(out.create((dir / "MISSING" / "X.DAT").string()));
    EXPECT_FALSE(out.commit()) << "nothing to commit";
}
