// What a location may hold (the dialogs' rules the command line applies too), the single-byte
// record texts, and the escaping of names for a terminal.
#include "core/config_file.h"
#include "core/location_rules.h"
#include "core/safe_text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// A path in the system's own form: "/home/ops/" here, "C:\\home\\ops\\" on Windows.
std::string Native(const std::string& slashed) {
    // The separator is a wide character on Windows, hence the cast.
    const char sep = static_cast<char>(std::filesystem::path::preferred_separator);
    std::string p = slashed;
    for (char& c : p)
        if (c == '/') c = sep;
    // On Windows a path without a drive is not absolute. Only a path that starts at the root gets
    // one: "/data" becomes "C:\\data", while "data/" stays relative as its test case needs.
    if (sep == '\\' && !p.empty() && p[0] == sep) p = "C:" + p;
    return p;
}

// A record that passes every check. Each case below spoils one field of it, so a refusal can be
// put down to that field.
core::LocationRecord NewRecord() {
    core::LocationRecord r;
    core::InitNewRecord(r, Native("/home/ops/"));
    core::SetFieldText(r.name, "North");
    return r;
}

TEST(LocationRules, ANewRecordWithANamePassesAndEachBrokenFieldIsNamed) {
    // An empty result means the record is accepted; otherwise it carries the field's name and a
    // message.
    EXPECT_FALSE(core::CheckLocationRecord(NewRecord()));
    struct Case {
        const char* what;
        // Lambdas without a capture convert to a plain function pointer. Many of the values sit
        // just outside a range: timeout 0 and 6, baud codes 1 and B, ports 0 and 129.
        void (*spoil)(core::LocationRecord&);
        const char* field;
    } cases[] = {
        {"no name", [](core::LocationRecord& r) { core::SetFieldText(r.name, ""); }, "Name"},
        {"no address", [](core::LocationRecord& r) { r.addressFlags[0] = 0; }, "Addr"},
        {"timeout 6", [](core::LocationRecord& r) { core::SetFieldText(r.timeout, "6"); }, "Timeout"},
        {"timeout 0", [](core::LocationRecord& r) { core::SetFieldText(r.timeout, "0"); }, "Timeout"},
        {"baud code 1", [](core::LocationRecord& r) { r.comm.baud = '1'; }, "Baud"},
        {"baud code B", [](core::LocationRecord& r) { r.comm.baud = 'B'; }, "Baud"},
        {"stop bits 3", [](core::LocationRecord& r) { r.comm.stopBits = '3'; }, "StopBits"},
        {"parity M", [](core::LocationRecord& r) { r.comm.parity = 'M'; }, "Parity"},
        {"COM0", [](core::LocationRecord& r) { r.comm.port = 0; }, "Com Port"},
        {"COM129", [](core::LocationRecord& r) { r.comm.port = 129; }, "Com Port"},
        {"relative folder", [](core::LocationRecord& r) { core::SetFieldText(r.directory, Native("data/")); }, "Path"},
        {"folder without separator", [](core::LocationRecord& r) { core::SetFieldText(r.directory, Native("/data")); }, "Path"},
        {"folder with a .. step", [](core::LocationRecord& r) { core::SetFieldText(r.directory, Native("/a/../b/")); }, "Path"},
    };
    for (const Case& c : cases) {
        // A fresh record for each case keeps the damage of one from hiding the result of the next.
        core::LocationRecord r = NewRecord();
        c.spoil(r);
        const auto refusal = core::CheckLocationRecord(r);
        // This must be an ASSERT, since the lines after it read through the result, which would be
        // empty.
        ASSERT_TRUE(refusal) << c.what;
        EXPECT_EQ(refusal->field, c.field) << c.what << ": " << refusal->message;
        EXPECT_FALSE(refusal->message.empty());
    }
}

TEST(LocationRules, TextsLongerThanTheDialogsEditsAllowAreRefusedNotCut) {
    core::LocationTexts t = core::TextsOf(NewRecord());
    // 47 characters are the longest name allowed; the 48th brings the refusal, and the message has
    // to state the limit.
    t.name = std::string(47, 'n');
    EXPECT_FALSE(core::CheckLocationTexts(t));
    t.name += 'n';
    const auto refusal = core::CheckLocationTexts(t);
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->field, "Name");
    EXPECT_NE(refusal->message.find("47"), std::string::npos);
}

TEST(LocationRules, RatesAndBaudCodesAreTheListsNine) {
    EXPECT_EQ(core::BaudCodeOfRate(300), '2');
    EXPECT_EQ(core::BaudCodeOfRate(9600), core::kDefaultBaudCode);
    EXPECT_EQ(core::BaudCodeOfRate(57600), 'A');
    // NUL means that no code exists for the rate. A near miss such as 9601 is not rounded to 9600.
    EXPECT_EQ(core::BaudCodeOfRate(115200), '\0');
    EXPECT_EQ(core::BaudCodeOfRate(9601), '\0');
    // Going from code to rate and back to the same code also proves that no two codes share a
    // rate.
    for (char c : std::string("23456789A")) EXPECT_EQ(core::BaudCodeOfRate(core::RateOfBaudCode(c)), c);
    EXPECT_EQ(core::RateOfBaudCode('B'), 0);
}

TEST(RecordText, Latin1IsKeptAndWiderCharactersOrBrokenUtf8AreRefused) {
    // C3 A4 is U+00E4 in UTF-8 and becomes the single byte E4. The literal is split because the c
    // of "ckerei" would otherwise be read as another hex digit.
    EXPECT_EQ(core::RecordTextFromUtf8("B\xC3\xA4" "ckerei").text, "B\xE4" "ckerei");
    EXPECT_EQ(core::Utf8FromRecordText("B\xE4" "ckerei"), "B\xC3\xA4" "ckerei");
    // The euro sign lies above U+00FF, so no single byte can hold it, and the result names the
    // character for the message.
    const auto euro = core::RecordTextFromUtf8("5 \xE2\x82\xAC");
    ASSERT_TRUE(euro.unstorable);
    EXPECT_EQ(*euro.unstorable, U'\u20AC');
    EXPECT_NE(core::UnstorableText(*euro.unstorable).find("U+20AC"), std::string::npos);
    // In turn: a lead byte alone, a byte UTF-8 never uses, NUL in an overlong form, and a
    // three-byte character cut after two. They are reported through the same member as a character
    // that is too wide.
    for (const char* broken : {"\xC3", "a\xFF", "\xC0\x80", "\xE2\x82"})
        EXPECT_TRUE(core::RecordTextFromUtf8(broken).unstorable) << broken;
}

TEST(SafeText, NamesAreEscapedAsLsDoes) {
    // The two forms differ in the backslash: EscapeName doubles it, so that a real one cannot be
    // mistaken for an escape, while EscapeControls leaves it alone. Other bytes become three octal
    // digits, E4 giving \\344. A valid UTF-8 letter is kept, but a lone E4 is not valid, U+009B is
    // a control character, and U+202E would reverse the text shown after it.
    struct Case {
        std::string in, name, controls;
    } cases[] = {
        {"DATA.TXT", "DATA.TXT", "DATA.TXT"},
        {"two words", "two words", "two words"},
        {"A\nB", "A\\nB", "A\\nB"},
        {"col\tumn", "col\\tumn", "col\\tumn"},
        {"\x1b[31mred", "\\033[31mred", "\\033[31mred"},
        {"back\\slash", "back\\\\slash", "back\\slash"},
        {"del\x7f", "del\\177", "del\\177"},
        {"B\xC3\xA4" "ckerei", "B\xC3\xA4" "ckerei", "B\xC3\xA4" "ckerei"},
        {"latin\xE4", "latin\\344", "latin\\344"},
        {"c1\xC2\x9B", "c1\\302\\233", "c1\\302\\233"},
        {"rtl\xE2\x80\xAE", "rtl\\342\\200\\256", "rtl\\342\\200\\256"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(core::EscapeName(c.in), c.name) << c.in;
        EXPECT_EQ(core::EscapeControls(c.in), c.controls) << c.in;
    }
}

TEST(ConfigPlace, AnInstalledCopyWorksOnTheUsersFile) {
    const std::string user = "/home/ops/.config/TarvexApp/TarvexApp.cfg";
    // A program folder that cannot be written sends the configuration to the user's file.
    core::ConfigPaths p{testing::TempDir() + "no-such-folder/TarvexApp.cfg", user};
    EXPECT_EQ(core::ConfigWritePath(p), p.user);
#ifndef _WIN32
    // The package's own tree does too, even where it could be written (the superuser, or a
    // machine where the package is installed: the answer must not depend on which).
    p.beside = "/usr/lib/tarvex/TarvexApp.cfg";
    EXPECT_EQ(core::ConfigWritePath(p), p.user);
#endif
    // This folder can be written, so the file beside the program wins over the user's.
    p.beside = testing::TempDir() + "TarvexApp.cfg";
    EXPECT_EQ(core::ConfigWritePath(p), p.beside);
}

}  // namespace
