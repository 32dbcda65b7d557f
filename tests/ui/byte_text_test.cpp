// Names as bytes: what a terminal or the file system gives comes back byte for byte from the
// list's text, whatever code page wrote it; only the shown text substitutes.
#include "ui/byte_text.h"
#include "ui/line_list.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* what;
    std::string bytes;
    int substituted;  // U+FFFD in the shown text
};

TEST(ByteText, EveryNameComesBackByteForByte) {
    const Case cases[] = {
        {"plain", "PRICES.TXT", 0},
        {"UTF-8", "\xC5\x81\xC3\xB3" "d\xC5\xBA.TXT", 0},          // Łódź in UTF-8
        {"four-byte UTF-8", "A\xF0\x9F\x98\x80" "B", 0},
        {"Latin-1", "F\xDCR.DAT", 1},                             // FÜR in Latin-1
        {"code page 437", "\x8E\x99\x9A.TXT", 3},                 // ÄÖÜ in CP437
        {"stray continuation", "A\x80\xBF", 2},
        {"overlong slash", "\xC0\xAF", 2},
        {"encoded surrogate", "\xED\xA0\x80", 3},
        {"cut short at the end", "AB\xE2\x82", 2},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", 4},
        {"every high byte", [] {
             std::string s;
             for (int b = 0x80; b <= 0xFF; ++b) s += static_cast<char>(b);
             return s;
         }(), 128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString text = ui::FromBytes(c.bytes);
        EXPECT_EQ(ui::ToBytes(text), c.bytes);
        EXPECT_EQ(ui::DisplayText(text).count(QChar(QChar::ReplacementCharacter)), c.substituted);
    }
}

TEST(ByteText, TypedTextBecomesUtf8AndTwoNamesNeverMeet) {
    EXPECT_EQ(ui::ToBytes(QStringLiteral("\u0141\u00F3d\u017A")), "\xC5\x81\xC3\xB3" "d\xC5\xBA");
    // The Latin-1 and the UTF-8 spelling of one word stay two names.
    EXPECT_NE(ui::FromBytes("F\xDCR"), ui::FromBytes("F\xC3\x9CR"));
    EXPECT_EQ(ui::DisplayText(ui::FromBytes("F\xC3\x9CR")), QStringLiteral("F\u00DCR"));
}

TEST(ByteText, ASortedListOrdersByTheBytes) {
    ui::LineList list;
    list.setSorted(true);
    for (const char* name : {"b\xE9.TXT", "a.TXT", "B.TXT"}) list.addLine(ui::FromBytes(name));
    ASSERT_EQ(list.count(), 3);
    EXPECT_EQ(ui::ToBytes(list.text(0)), "a.TXT");
    EXPECT_EQ(ui::ToBytes(list.text(2)), "b\xE9.TXT");
}

}  // namespace
