// The records and the structure logic of the fixed-terminal plug-ins, as plain functions.
#include "kit/radio_record.h"
#include "kv410_record.h"
#include "kv450_record.h"
#include "kv480_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace kv410;

// Turns n raw bytes into a string, so that a failed comparison prints readable text.
std::string Bytes(const std::uint8_t* b, int n) { return std::string(reinterpret_cast<const char*>(b), size_t(n)); }

// A structure with these field sizes (all ASCII, named "?") and delimiters.
RecordStructure Layout(std::vector<int> sizes, std::uint8_t fieldDelim = ',', std::uint8_t recordDelim = '\r') {
    // Uninitialised until SetDefaults fills it, which also gives it its first field. The loop
    // below therefore adds fields from index 1, and the sizes are set once all the fields exist.
    RecordStructure s;
    SetDefaults(s);
    for (size_t i = 1; i < sizes.size(); ++i) EXPECT_TRUE(NewField(s, {}));
    for (size_t i = 0; i < sizes.size(); ++i) SetFieldSize(s, int(i), sizes[i]);
    s.fieldDelimiter = fieldDelim;
    s.recordDelimiter = recordDelim;
    return s;
}

// Only '0' to '7' are read as digits, and anything else counts as 0. '/' and '8' are the
// characters just outside that range on either side.
TEST(Kv410Settings, InitialRecordAndSpeakerDigit) {
    DeviceSettings s = InitialSettings();
    EXPECT_EQ(Bytes(s.bytes, kSettingsLength), "ABNN0N00");
    EXPECT_EQ(s.currentOnly, 1);
    struct {
        std::uint8_t byte;
        int digit;
    } cases[] = {{'0', 0}, {'5', 5}, {'7', 7}, {'8', 0}, {'/', 0}, {0, 0}, {'A', 0}};
    for (const auto& c : cases) {
        s.bytes[4] = c.byte;
        EXPECT_EQ(SpeakerDigit(s), c.digit) << int(c.byte);
    }
    // With the whole record overwritten, the result shows that SetSpeaker writes all eight bytes
    // and not just the digit in byte 4.
    std::memset(s.bytes, 'x', sizeof s.bytes);
    SetSpeaker(s, 6);
    EXPECT_EQ(Bytes(s.bytes, kSettingsLength), "ABNN6N00");
}

TEST(Kv410Structure, DefaultLayoutTotalsFourteenAndItsMessage) {
    RecordStructure s;
    // Filled with a pattern first, so a value that SetDefaults failed to set would upset the
    // count, the total or the message.
    std::memset(&s, 0x55, sizeof s);
    SetDefaults(s);
    EXPECT_EQ(FieldCount(s), 1);
    EXPECT_EQ(TotalSize(s), 14);
    EXPECT_EQ(TotalText(14), "14 ");
    // Comes before the message is built, because the message carries each name at its full width
    // of 8 and this step supplies the blanks.
    PadNames(s);
    std::uint8_t msg[kMessageBuffer];
    std::memset(msg, 0xEE, sizeof msg);
    const int len = StructureMessage(s, msg);
    ASSERT_EQ(len, 14);
    EXPECT_EQ(Bytes(msg, len), std::string("?,\rA?       L0"));
    // The 0xEE filling shows that the rest of the buffer is cleared, not left as it was.
    for (int i = len; i < kMessageBuffer; ++i) ASSERT_EQ(msg[i], 0) << i;
}

// The total is the field sizes, one field delimiter between each two fields, and one record
// delimiter, where a delimiter weighs 1 or 2 by its code. The rows sit on the borders: 1F weighs 2
// and 20 weighs 1, 9F weighs 1 and A0 weighs 2, DB weighs 2 and DC weighs 1. Three fields with 1F
// and DB thus give 2 * 2 + 2 + 30 = 36.
TEST(Kv410Structure, TotalSizeCountsDelimiterWeights) {
    struct Case {
        std::vector<int> sizes;
        std::uint8_t field, record;
        int total;
    } cases[] = {
        {{10, 10, 10}, 0x09, '\r', 2 * 2 + 2 + 30},  // 36
        {{10, 10, 10}, ',', '\r', 2 * 1 + 2 + 30},   // 34
        {{10, 10, 10}, 0x85, '\r', 2 + 2 + 30},
        {{10, 10, 10}, 0xDC, '\r', 2 + 2 + 30},
        {{10, 10, 10}, 0xA0, '\r', 4 + 2 + 30},
        {{10, 10, 10}, 0xFF, '\r', 4 + 2 + 30},
        {{10, 10, 10}, 0x20, 0x9F, 2 + 1 + 30},
        {{10, 10, 10}, 0x1F, 0xDB, 4 + 2 + 30},
        {{5}, 0x09, ',', 1 + 5},                      // one field: no field delimiter
    };
    for (const Case& c : cases) {
        const RecordStructure s = Layout(c.sizes, c.field, c.record);
        EXPECT_EQ(TotalSize(s), c.total) << int(c.field) << "/" << int(c.record);
    }
}

TEST(Kv410Structure, TheLimitIs240) {
    // 4 x 58 + 3 commas + CR = 232 + 3 + 2 = 237; the last field sets the rest.
    RecordStructure s = Layout({58, 58, 58, 58});
    SetFieldSize(s, 3, 61);
    EXPECT_EQ(TotalSize(s), 240);
    // 240 itself still fits: 174 + 61 for the fields and 5 for the delimiters. The warning starts
    // at 241.
    EXPECT_EQ(TotalText(240), "240 ");
    SetFieldSize(s, 3, 62);
    EXPECT_EQ(TotalSize(s), 241);
    EXPECT_EQ(TotalText(241), "241 Too Large!");
}

TEST(Kv410Structure, TypesSetTheirFixedSizesAndAsciiKeepsTheSize) {
    RecordStructure s;
    SetDefaults(s);
    struct {
        int type;
        int size;
        std::uint8_t code;
    } steps[] = {{3, 17, '3'}, {0, 17, '0'}, {1, 8, '1'}, {2, 8, '2'}, {0, 8, '0'}};
    // The steps act on one field in turn and their order counts: ASCII keeps whatever size the
    // type before it left, 17 after type 3 and 8 after type 2.
    for (const auto& st : steps) {
        SetFieldType(s, 0, st.type);
        EXPECT_EQ(FieldSize(s, 0), st.size) << st.type;
        EXPECT_EQ(s.fields[0].type, st.code);
    }
    EXPECT_STREQ(TypeText(3), "DATE&TIME");
}

TEST(Kv410Structure, NamesArePaddedWithBlanksOnceAccepted) {
    RecordStructure s = Layout({4, 4, 4});
    SetFieldName(s, 0, "AB");
    SetFieldName(s, 1, "");
    SetFieldName(s, 2, "TOOLONGNAME");
    // Longer names are cut to the 8 bytes of the entry.
    EXPECT_EQ(FieldName(s, 2), "TOOLONGN");
    PadNames(s);
    EXPECT_EQ(Bytes(s.fields[0].name, 8), "AB      ");
    EXPECT_EQ(Bytes(s.fields[1].name, 8), "        ");
    EXPECT_EQ(Bytes(s.fields[2].name, 8), "TOOLONGN");
    std::uint8_t msg[kMessageBuffer];
    // 4 bytes at the front and 10 for each of the three fields.
    EXPECT_EQ(StructureMessage(s, msg), 34);
    // The field count as a letter counted from 'A' for 1. The size of 4 is coded the same way, as
    // the 'D' after the padded name.
    EXPECT_EQ(msg[3], 'C');
    EXPECT_EQ(Bytes(msg + 4, 10), "AB      D0");
}

// Codes 20 to 7E show the character after two blanks, so the blank itself gives "20" and three
// blanks. Codes below and above that range show their two hex digits alone.
TEST(Kv410Structure, DelimiterEntries) {
    EXPECT_EQ(DelimiterEntryText(0x01), "01");
    EXPECT_EQ(DelimiterEntryText(0x0D), "0D");
    EXPECT_EQ(DelimiterEntryText(0x20), "20   ");
    EXPECT_EQ(DelimiterEntryText(0x2C), "2C  ,");
    EXPECT_EQ(DelimiterEntryText(0x7E), "7E  ~");
    EXPECT_EQ(DelimiterEntryText(0x7F), "7F");
    EXPECT_EQ(DelimiterEntryText(0xFF), "FF");
}

// Only the answer 1 is turned into 128; the other values tried here pass through unchanged.
TEST(Kv410Structure, AnswerOneIsAnError) {
    EXPECT_EQ(StructureStatus(1), 128);
    EXPECT_EQ(StructureStatus(4), 4);
    EXPECT_EQ(StructureStatus(130), 130);
}

// The editor's steps: each case starts from n fields, a first visible field and a selected row.
struct StepCase {
    const char* name;
    // Row -1 means that no row is selected.
    int n, first, row;
    // The editor functions share this shape: they change the record and return the new first field
    // and the field to select, or nothing when they refuse.
    std::optional<EditorStep> (*step)(RecordStructure&, const EditorView&);
    // When this is false the step must return nothing, and newFirst and selectField are not looked
    // at; the zeros in those rows only fill the space.
    bool acts;
    int newFirst, selectField, newCount;
};

// Wrappers that give ScrollDown and ScrollUp the signature the table's function pointer needs.
std::optional<EditorStep> Down(RecordStructure& s, const EditorView& v) { return ScrollDown(s, v); }
std::optional<EditorStep> Up(RecordStructure& s, const EditorView& v) { return ScrollUp(s, v); }

TEST(Kv410Editor, StepsTable) {
    // The view holds six rows, so first can be at most n - 6, or 0 for short lists. New on 10
    // fields adds index 10 and scrolls to 10 - 5 = 5. Del on 8 fields with first 2 and row 5
    // removes index 7; seven are left, so first drops to 1 and index 6 is selected.
    const StepCase cases[] = {
        {"New at 16 does nothing", 16, 10, 0, NewField, false, 0, 0, 16},
        {"New within the view", 3, 0, 1, NewField, true, 0, 3, 4},
        {"New scrolls to show the new field", 6, 0, -1, NewField, true, 1, 6, 7},
        {"New far below the view", 10, 0, 2, NewField, true, 5, 10, 11},
        {"Del with one field does nothing", 1, 0, 0, DeleteField, false, 0, 0, 1},
        {"Del without a selected row does nothing", 3, 0, -1, DeleteField, false, 0, 0, 3},
        {"Del the middle field", 3, 0, 1, DeleteField, true, 0, 1, 2},
        {"Del the last field selects the new last", 3, 0, 2, DeleteField, true, 0, 1, 2},
        {"Del scrolled back by one", 8, 2, 5, DeleteField, true, 1, 6, 7},
        {"Del scrolled, still full", 10, 2, 0, DeleteField, true, 2, 2, 9},
        {"Move Up at the top row does nothing", 8, 2, 0, MoveFieldUp, false, 0, 0, 8},
        {"Move Up without a row does nothing", 8, 0, -1, MoveFieldUp, false, 0, 0, 8},
        {"Move Up", 8, 2, 1, MoveFieldUp, true, 2, 2, 8},
        {"Move Down at the bottom row does nothing", 8, 0, 5, MoveFieldDown, false, 0, 0, 8},
        {"Move Down the last field does nothing", 3, 0, 2, MoveFieldDown, false, 0, 0, 3},
        {"Move Down", 3, 0, 1, MoveFieldDown, true, 0, 2, 3},
        {"Scroll down at n-6 does nothing", 8, 2, 0, Down, false, 0, 0, 8},
        {"Scroll down with six fields does nothing", 6, 0, 0, Down, false, 0, 0, 6},
        {"Scroll down keeps the selected field", 8, 0, 3, Down, true, 1, 3, 8},
        {"Scroll down, field above the view: top row", 8, 0, 0, Down, true, 1, 1, 8},
        {"Scroll down without a row: row 0's field", 8, 0, -1, Down, true, 1, 1, 8},
        {"Scroll up at 0 does nothing", 8, 0, 2, Up, false, 0, 0, 8},
        {"Scroll up keeps the top row's field", 8, 2, 0, Up, true, 1, 2, 8},
        {"Scroll up, field below the view: bottom row", 8, 2, 5, Up, true, 1, 6, 8},
    };
    for (const StepCase& c : cases) {
        RecordStructure s;
        SetDefaults(s);
        for (int i = 1; i < c.n; ++i) NewField(s, {});
        for (int i = 0; i < c.n; ++i) SetFieldName(s, i, std::to_string(i));
        const auto step = c.step(s, EditorView{c.first, c.row});
        ASSERT_EQ(step.has_value(), c.acts) << c.name;
        // Checked before the refused steps are skipped, so a step that returns nothing must also
        // leave the number of fields alone.
        EXPECT_EQ(FieldCount(s), c.newCount) << c.name;
        if (!step) continue;
        EXPECT_EQ(step->first, c.newFirst) << c.name;
        EXPECT_EQ(step->selectField, c.selectField) << c.name;
        // The field to select is on screen.
        EXPECT_GE(step->selectField - step->first, 0) << c.name;
        EXPECT_LT(step->selectField - step->first, kVisibleRows) << c.name;
    }
}

// The names follow the order: a b c d, then a c b d after Move Up on row 2, c a b d after Move
// Down on row 0, and a b d after the delete. The size of 17 and the type must travel with c, and d
// must still have its size of 4 at its new place.
TEST(Kv410Editor, MovesAndDeletesCarryTheWholeEntry) {
    RecordStructure s = Layout({1, 2, 3, 4});
    for (int i = 0; i < 4; ++i) SetFieldName(s, i, std::string(1, char('a' + i)));
    SetFieldType(s, 2, 3);  // c: DATE&TIME, 17
    ASSERT_TRUE(MoveFieldUp(s, {0, 2}));
    EXPECT_EQ(FieldName(s, 1), "c");
    EXPECT_EQ(FieldSize(s, 1), 17);
    EXPECT_EQ(TypeIndex(s, 1), 3);
    ASSERT_TRUE(MoveFieldDown(s, {0, 0}));
    EXPECT_EQ(FieldName(s, 0), "c");
    EXPECT_EQ(FieldName(s, 1), "a");
    ASSERT_TRUE(DeleteField(s, {0, 0}));
    EXPECT_EQ(FieldName(s, 0), "a");
    EXPECT_EQ(FieldName(s, 1), "b");
    EXPECT_EQ(FieldName(s, 2), "d");
    EXPECT_EQ(FieldSize(s, 2), 4);
    EXPECT_EQ(FieldCount(s), 3);
    // The count is stored as a letter, 'A' for one field, so three fields are 'C' and FieldCount
    // has to convert it.
    EXPECT_EQ(s.count, 'C');
}

// ---- KV450 and KV480: the radio groups' bytes
using Checked = std::vector<int>;

// Does what OK does without a window: each radio byte is chosen from the checked ids, then the
// fixed bytes are written. The tests start from "xxxxxx", so a position that neither loop fills
// would show up as an x.
std::string Choose(const kit::DeviceDialogLayout& layout, const char* initial, const Checked& checked) {
    std::string rec(initial);
    for (const kit::RadioByte& b : layout.bytes) {
        rec[size_t(b.offset)] = kit::ChosenByte(b, [&](int id) {
            return std::find(checked.begin(), checked.end(), id) != checked.end();
        });
    }
    for (const kit::FixedByte& f : layout.fixed) rec[size_t(f.offset)] = char(f.value);
    return rec;
}

// With several buttons of a group checked, the result shows which one wins: Disable over Enable
// for both readers, Partial over Locked and Unlocked, High over Mid, and Mid over Low. The order
// of the ids in a row plays no part, as Choose only asks whether an id is in the list.
TEST(DeviceRecords, Kv450ButtonsGiveTheirBytesWithPrecedence) {
    using namespace kv450;
    EXPECT_EQ(Bytes(kv450::InitialSettings().bytes, kv450::kSettingsLength), "NBNNN9");
    struct {
        Checked checked;
        const char* record;
    } cases[] = {
        {{kIdLocked, kIdLow, kIdIntDisable, kIdExtEnable}, "FBNNK0"},
        {{kIdUnlocked, kIdHigh, kIdIntEnable, kIdExtEnable}, "NBNNN9"},
        {{}, "NBNNN9"},  // nothing checked: the defaults
        {{kIdUnlocked, kIdLocked, kIdPartial, kIdLow, kIdMid, kIdHigh, kIdIntEnable, kIdIntDisable,
          kIdExtEnable, kIdExtDisable},
         "FDNNP9"},      // all checked: the first in precedence
        {{kIdMid, kIdLow, kIdExtDisable}, "NDNNN5"},
    };
    for (const auto& c : cases) EXPECT_EQ(Choose(ConfigLayout(), "xxxxxx", c.checked), c.record);
}

// For the external reader, byte 0, Disable wins over MSR, MSR over Auto and Auto over Pen. For the
// internal one, byte 1, Disable wins over MSR and MSR over Bar Code. Locked wins over Unlocked.
TEST(DeviceRecords, Kv480ButtonsGiveTheirBytesWithPrecedence) {
    using namespace kv480;
    EXPECT_EQ(Bytes(kv480::InitialSettings().bytes, kv480::kSettingsLength), "ABNNN9");
    struct {
        Checked checked;
        const char* record;
    } cases[] = {
        {{kIdExtPen, kIdIntMsr, kIdPartial, kIdMid}, "PMNNP5"},
        {{}, "ABNNN9"},
        {{kIdExtPen, kIdExtAuto}, "ABNNN9"},         // Auto before Pen
        {{kIdExtPen, kIdExtAuto, kIdExtMsr}, "MBNNN9"},
        {{kIdExtPen, kIdExtAuto, kIdExtMsr, kIdExtDisable, kIdIntBarCode, kIdIntMsr}, "DMNNN9"},
        {{kIdIntBarCode, kIdIntMsr, kIdIntDisable, kIdLocked, kIdUnlocked, kIdLow}, "ADNNK0"},
    };
    for (const auto& c : cases) EXPECT_EQ(Choose(ConfigLayout(), "xxxxxx", c.checked), c.record);
}

TEST(DeviceRecords, BytesOutsideTheirSetsFallBack) {
    std::uint8_t k450[] = {'A', 'X', '?', '?', 'Q', '7'};
    // Normalise gets the radio bytes alone, so the two '?' stay, while 'A', 'X', 'Q' and '7' go
    // back to N, B, N and 9.
    kit::Normalise(kv450::ConfigLayout().bytes, k450);
    EXPECT_EQ(Bytes(k450, 6), "NB??N9");  // the fixed bytes are written on OK only
    std::uint8_t k480[] = {'N', 'D', 'N', 'N', 'P', '5'};
    kit::Normalise(kv480::ConfigLayout().bytes, k480);
    // Only the first byte changes: 'N' is valid there for the KV450 but not for the KV480. The
    // other bytes are valid and stay.
    EXPECT_EQ(Bytes(k480, 6), "ADNNP5");
}

// The message is the single byte 'F', and the rest of the buffer is cleared, which the 0xEE
// filling brings to light. The answer is read as for the KV410 structure: 1 becomes 128 and 4
// stays 4.
TEST(DeviceRecords, UpsMessageIsOneByte) {
    std::uint8_t msg[kv450::kMessageBuffer];
    std::memset(msg, 0xEE, sizeof msg);
    EXPECT_EQ(kv450::UpsMessage(msg), 1);
    EXPECT_EQ(msg[0], 'F');
    for (int i = 1; i < kv450::kMessageBuffer; ++i) ASSERT_EQ(msg[i], 0);
    EXPECT_EQ(kv450::UpsStatus(1), 128);
    EXPECT_EQ(kv450::UpsStatus(4), 4);
}

}  // namespace
