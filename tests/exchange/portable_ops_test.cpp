// The portable terminal's line steps without a window: the application image, the target
// state of a download, the install of MAIN.___ and MAIN.EXE, the erases, and VORNA.TAB's
// format block, through the real link library against a simulated HN700.
#include "core/platform.h"
#include "ops/application_image.h"
#include "ops/portable_transfer.h"
#include "ops/transfer.h"
#include "ops/vorna_format.h"
#include "sim_fixture.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

using tarvex::sim::Bytes;
using tarvex::sim::Model;

namespace {

// An application image of length bytes whose head says S = s and K = k (the simulator's image
// with its size field changed).
std::vector<uint8_t> Image(size_t length, unsigned s, unsigned k) {
    // The length is cut to 16 bits here, so 65536 turns into 0; the resize below gives the image
    // its real length.
    const Bytes made = tarvex::sim::makeApplicationImage(uint16_t(length), uint16_t(k), "DEMO");
    std::vector<uint8_t> b(made.begin(), made.end());
    b.resize(length, 0x90);
    // S is stored high byte first: 1000 is 0x03E8, so byte 51 gets 0x03 and byte 52 gets 0xE8.
    b[51] = uint8_t(s >> 8);
    b[52] = uint8_t(s);
    return b;
}

// Gives each test a simulated HN700 as terminal A that starts without files. The helpers put and
// has work on the simulator's own state, so preparing or checking a file sends nothing over the
// line.
class PortableOps : public SimLineTest {
protected:
    void SetUp() override {
        line.add('A', Model::HN700, "HN700 V1.20");
        line.edit('A', [](tarvex::sim::Terminal& t) {
            t.files.clear();
            // Long enough for a test to see the information file in use, short enough to wait for.
            t.applicationTakeMs = 300;
        });
        start("1", false);
    }
    void put(const std::string& name, const Bytes& data, bool inUse = false) {
        line.edit('A', [&](tarvex::sim::Terminal& t) { t.putFile(name, data, inUse); });
    }
    bool has(const std::string& name) {
        bool found = false;
        line.inspect('A', [&](const tarvex::sim::Terminal& t) { found = t.hasFile(name); });
        return found;
    }
};

}  // namespace

TEST(ApplicationImage, CheckRules) {
    // The process in the name: suites of other build trees run the same tests at once.
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("tarvex-image-check-" + std::to_string(core::ProcessId()) + ".EXE"))
                                 .string();
    struct Case { std::vector<uint8_t> bytes; int result; };
    std::vector<uint8_t> longName = Image(1000, 1000, 10);
    longName[64] = 200;  // read as 127 bytes: 65..191 still inside
    std::vector<uint8_t> nameOutside = Image(1000, 1000, 10);
    nameOutside[58] = 0x03;
    nameOutside[59] = 0xE7;  // N = 999, L read there, the name runs past the end
    nameOutside[999] = 5;
    // With 1000 bytes, S must be 1000 and K may reach 1000 but not 1001. An image of 55 bytes is
    // too short, and one of 65536 is unreadable rather than not matching, since its length does
    // not fit a 16-bit S.
    const Case cases[] = {
        {Image(1000, 1000, 1000), ops::kImageRunnable}, {Image(1000, 1000, 0), ops::kImageRunnable},
        {Image(1000, 999, 10), ops::kImageNotMatching}, {Image(1000, 1000, 1001), ops::kImageNotMatching},
        {std::vector<uint8_t>(55, 0), ops::kImageUnreadable}, {longName, ops::kImageRunnable},
        {nameOutside, ops::kImageUnreadable}, {Image(65536, 0, 0), ops::kImageUnreadable},
    };
    for (const Case& c : cases) {
        // The unnamed stream closes at the end of this statement, so the bytes are on disk before
        // the check opens the file.
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(c.bytes.data()), std::streamsize(c.bytes.size()));
        ops::ApplicationImage image;
        EXPECT_EQ(ops::CheckApplicationImage(path, &image), c.result) << c.bytes.size();
    }
    std::filesystem::remove(path);
    // The file is gone by now, and a null image pointer is accepted along with it.
    EXPECT_EQ(ops::CheckApplicationImage(path, nullptr), ops::kImageUnreadable);
    const ops::ApplicationImage sizes{12000, 3000};
    EXPECT_EQ(ops::ApplicationInfoText(sizes), "12000, 3000");
    // The list shows the sum of both sizes, 12000 + 3000, while the information text keeps them
    // apart.
    EXPECT_EQ(ops::ApplicationListInfo(sizes), "15000");
}

TEST(PortableNames, KindAndNameAskedFor) {
    // Case does not matter for VORNA.TAB and MAIN.EXE, and the terminal is asked for them in
    // capitals. MAIN.___ counts as a plain file here, although an install writes it too.
    struct Case { const char* listed; ops::PortableKind kind; const char* asked; } cases[] = {
        {"VORNA.TAB", ops::PortableKind::Vorna, "VORNA.TAB"},
        {"vorna.tab", ops::PortableKind::Vorna, "VORNA.TAB"},
        {"Main.Exe", ops::PortableKind::Application, "MAIN.EXE"},
        {"MAIN.___", ops::PortableKind::Plain, "MAIN.___"},
        {"DATA.TXT", ops::PortableKind::Plain, "DATA.TXT"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ops::KindOfName(c.listed), c.kind) << c.listed;
        EXPECT_EQ(ops::TerminalNameOf(ops::KindOfName(c.listed), c.listed), c.asked) << c.listed;
    }
}

TEST_F(PortableOps, TargetStateOfEachKind) {
    using K = ops::PortableKind;
    struct Case {
        const char* note;
        std::vector<std::pair<std::string, bool>> files;  // name, in use
        K kind;
        const char* name;
        // The low bits hold the kind: 0 plain, 1 Vorna, 2 application. 128 means the target is
        // there and 64 that it is in use. Without MAIN.EXE, the information file sets 32 or 16 in
        // the same way: 32 + 2 = 34, 16 + 2 = 18. When MAIN.EXE is there it decides alone, so both
        // files together give 130, not 162.
        uint8_t state;
        const char* erased;  // what an erase before the download removes (none for a file in use)
    } cases[] = {
        {"plain absent", {}, K::Plain, "A.DAT", 0, "A.DAT"},
        {"plain there", {{"A.DAT", false}}, K::Plain, "A.DAT", 128, "A.DAT"},
        {"plain in use", {{"A.DAT", true}}, K::Plain, "A.DAT", 64, ""},
        {"vorna absent", {}, K::Vorna, "vorna.tab", 1, "VORNA.TAB"},
        {"vorna there", {{"VORNA.TAB", false}}, K::Vorna, "VORNA.TAB", 129, "VORNA.TAB"},
        {"vorna in use", {{"VORNA.TAB", true}}, K::Vorna, "VORNA.TAB", 65, ""},
        {"no application", {}, K::Application, "APP.EXE", 2, "MAIN.___"},
        {"application", {{"MAIN.EXE", false}, {"MAIN.___", false}}, K::Application, "APP.EXE", 130, "MAIN.EXE"},
        {"application in use", {{"MAIN.EXE", true}}, K::Application, "APP.EXE", 66, ""},
        {"information only", {{"MAIN.___", false}}, K::Application, "APP.EXE", 34, "MAIN.___"},
        {"information in use", {{"MAIN.___", true}}, K::Application, "APP.EXE", 18, ""},
    };
    for (const Case& c : cases) {
        line.edit('A', [&](tarvex::sim::Terminal& t) {
            // Leftovers of the row before would change the state.
            t.files.clear();
            for (const auto& [name, inUse] : c.files) t.putFile(name, std::string_view("x"), inUse);
        });
        const ops::TargetState state = ops::QueryDownloadTarget(&ctx, 'A', c.kind, c.name);
        EXPECT_EQ(int(state.bits), int(c.state)) << c.note;
        EXPECT_EQ(state.kind(), c.kind) << c.note;
        // 0x50 joins the two in-use bits, 64 and 16; 0xA0 below joins the two present bits, 128
        // and 32. A file in use therefore does not count as present.
        EXPECT_EQ(state.inUse(), (c.state & 0x50) != 0) << c.note;
        EXPECT_EQ(state.present(), (c.state & 0xA0) != 0) << c.note;
        EXPECT_EQ(state.erasesInformationToo(), c.state == 130) << c.note;
        // An empty name marks the rows in use, where no erase target is checked.
        if (*c.erased) {
            EXPECT_EQ(ops::EraseTargetOf(state, c.name), c.erased) << c.note;
        }
    }
}

TEST_F(PortableOps, ApplicationIsInstalledAfterItsInformationFile) {
    const ops::ApplicationImage image{1000, 300};
    // The information file goes first and must be taken before the program is opened, so the order
    // of the steps in this test matters.
    ASSERT_EQ(ops::SendApplicationInfo(&ctx, 'A', image), TARVEX_ACK);
    const Bytes text = terminalFile('A', "MAIN.___");
    EXPECT_EQ(std::string(text.begin(), text.end()), "1000, 300");
    EXPECT_EQ(info('A', "MAIN.___"), TARVEX_USE) << "in use while the terminal takes it";
    // The terminal holds the file for 300 ms, well within the limit of 5000, so the wait ends with
    // YES.
    EXPECT_EQ(ops::WaitForApplicationInfo(&ctx, 'A', {100, 5000}), TARVEX_YES);

    // The program follows; once closed the terminal drops its information file.
    const std::vector<uint8_t> app = Image(1000, 1000, 300);
    std::FILE* f = std::tmpfile();
    std::fwrite(app.data(), 1, app.size(), f);
    std::rewind(f);
    ASSERT_EQ(ops::OpenTerminalFileForWriting(&ctx, 'A', ops::kMainExe, ops::kPortablePause), TARVEX_ACK);
    ops::DownloadTransfer copy(&ctx, 'A', f, int32_t(app.size()));
    ops::DownloadTransfer::Step step;
    // Ends at the first step that is not Sent. A refused block is not repeated here and would fail
    // the check for Closed below.
    while ((step = copy.step()) == ops::DownloadTransfer::Step::Sent) {
    }
    // Only now, because each step reads its block from this file.
    std::fclose(f);
    EXPECT_EQ(step, ops::DownloadTransfer::Step::Closed);
    EXPECT_EQ(terminalFile('A', "MAIN.EXE"), Bytes(app.begin(), app.end()));
    EXPECT_FALSE(has("MAIN.___"));
    // For a file that exists the answer is its size as text; for a missing one it is empty.
    EXPECT_EQ(ops::InformationAfterDownload(&ctx, 'A', "MAIN.EXE"), "1000");
    EXPECT_EQ(ops::InformationAfterDownload(&ctx, 'A', "NONE.DAT"), "");
}

TEST_F(PortableOps, WaitForTheInformationFileEndsAtItsLimit) {
    // Far beyond the limit of 300 given below, so the wait gives up and returns the last answer,
    // still in use.
    line.edit('A', [](tarvex::sim::Terminal& t) { t.applicationTakeMs = 60000; });
    ASSERT_EQ(ops::SendApplicationInfo(&ctx, 'A', {10, 0}), TARVEX_ACK);
    EXPECT_EQ(ops::WaitForApplicationInfo(&ctx, 'A', {50, 300}), TARVEX_USE);
}

TEST_F(PortableOps, ApplicationDeleteErasesTheProgramAndReadsItsInformation) {
    put("MAIN.EXE", Bytes(50, 1));
    put("MAIN.___", Bytes{'5', '0', ',', ' ', '0'});
    const ops::ProgramErase erase = ops::EraseApplicationProgram(&ctx, 'A');
    EXPECT_EQ(erase.status, TARVEX_ACK);
    EXPECT_EQ(erase.info.status, TARVEX_YES);
    // The size of the information file, not its content: "50, 0" is five characters long.
    EXPECT_EQ(erase.info.info, "5");
    EXPECT_FALSE(has("MAIN.EXE"));
    EXPECT_EQ(ops::EraseApplicationInfo(&ctx, 'A'), TARVEX_ACK);
    EXPECT_FALSE(has("MAIN.___"));
    // Absent already (an installed terminal drops it): nothing left to erase, not a failure.
    const int again = ops::EraseApplicationInfo(&ctx, 'A');
    EXPECT_EQ(again, TARVEX_NO);
    EXPECT_TRUE(ops::ApplicationInfoGone(again));
    // Puts the information file back, this time in use, so that the erase is refused. That differs
    // from the NO for an absent file, and a timeout does not count as gone either.
    put("MAIN.___", Bytes{'1'}, true);
    EXPECT_FALSE(ops::ApplicationInfoGone(ops::EraseApplicationInfo(&ctx, 'A'))) << "in use is a failure";
    EXPECT_FALSE(ops::ApplicationInfoGone(TARVEX_TIMEOUT));

    // MAIN.EXE went with the first erase, so this one is refused. MAIN.___ is there again, so a
    // status of 0 can only mean that it was not asked about.
    const ops::ProgramErase none = ops::EraseApplicationProgram(&ctx, 'A');
    EXPECT_EQ(none.status, TARVEX_NO);
    EXPECT_EQ(none.info.status, 0) << "nothing asked after a refused erase";
}

TEST_F(PortableOps, FormatBlockIsKeptAndWrittenBack) {
    // The format block is the first 1056 bytes; the 300 after it must be neither kept nor written
    // back.
    Bytes vorna(1056 + 300);
    // Because 7 is odd, the values run through all 256 before they repeat, so a block stored 120
    // bytes off its place would show.
    for (size_t i = 0; i < vorna.size(); ++i) vorna[i] = uint8_t(i * 7);
    put("VORNA.TAB", vorna);
    uint8_t buffer[ops::kVornaFormatRoom] = {};
    int checked = 0;
    const auto valid = [&](uint8_t* block) {
        ++checked;
        block[0] = 0xEE;  // a check that normalises: what it leaves goes back
        return true;
    };
    ASSERT_EQ(ops::KeepVornaFormat(&ctx, 'A', buffer, valid, {20, 5000}), ops::kFormatKept);
    EXPECT_EQ(checked, 1);
    // Starts at byte 1 because the check has overwritten byte 0.
    EXPECT_TRUE(std::equal(vorna.begin() + 1, vorna.begin() + 1056, buffer + 1));

    // With the file removed, what is found afterwards can only come from the restore.
    line.edit('A', [](tarvex::sim::Terminal& t) { t.removeFile("VORNA.TAB"); });
    ASSERT_TRUE(ops::RestoreVornaFormat(&ctx, 'A', buffer, {20, 5000}));
    Bytes expected(vorna.begin(), vorna.begin() + 1056);
    expected[0] = 0xEE;
    EXPECT_EQ(terminalFile('A', "VORNA.TAB"), expected);
}

TEST_F(PortableOps, ShortOrInvalidFormatIsNotKept) {
    uint8_t buffer[ops::kVornaFormatRoom] = {};
    const auto valid = [](uint8_t*) { return true; };
    const auto invalid = [](uint8_t*) { return false; };
    // 1000 bytes are fewer than the 1056 of a format block, so this counts as not read, just like
    // the missing file at the end. Only a complete block that the check refuses is reported as not
    // valid.
    put("VORNA.TAB", Bytes(1000, 1));
    EXPECT_EQ(ops::KeepVornaFormat(&ctx, 'A', buffer, valid, {20, 5000}), ops::kFormatNotRead);
    put("VORNA.TAB", Bytes(1056, 1));
    EXPECT_EQ(ops::KeepVornaFormat(&ctx, 'A', buffer, invalid, {20, 5000}), ops::kFormatNotValid);
    line.edit('A', [](tarvex::sim::Terminal& t) { t.removeFile("VORNA.TAB"); });
    EXPECT_EQ(ops::KeepVornaFormat(&ctx, 'A', buffer, valid, {20, 5000}), ops::kFormatNotRead);
}
