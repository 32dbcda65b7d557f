// The device dialogs and the structure editor of the fixed-terminal plug-ins, offscreen. Each
// dialog is also rendered to build/screenshots/.
#include "config_dialog.h"
#include "kit/device_dialog.h"
#include "kv410_record.h"
#include "kv450_record.h"
#include "kv480_record.h"
#include "screenshot.h"
#include "structure_dialog.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Takes an explicit length because the records are plain byte arrays with no end mark, so exactly
// n bytes are compared.
std::string Bytes(const std::uint8_t* b, int n) { return std::string(reinterpret_cast<const char*>(b), size_t(n)); }

// The ASSERT returns from this helper only: when the window is not exposed in time the failure is
// recorded and the calling test goes on. The wait comes before any check of visibility, focus or
// clicks, as these depend on a window that is really shown.
void Show(QWidget& w) {
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
}

// The file format follows from the ".png" ending, and a picture that cannot be written fails the
// test without stopping it.
void Save(QWidget& w, const QString& name) {
    EXPECT_TRUE(w.grab().toImage().save(testsupport::ScreenshotPath(name + ".png")));
}

// A click on the button's mark, as the user aims it.
void Click(QRadioButton* r) {
    // Returns before r->height() is read, so a missing button gives a failure and not a crash.
    ASSERT_NE(r, nullptr);
    // The point is 6 pixels from the left edge and halfway down. A click in the middle of a wide
    // radio button can land to the right of its text, where the button does not react.
    QTest::mouseClick(r, Qt::LeftButton, {}, QPoint(6, r->height() / 2));
}

// ASSERT_NE needs a function that returns void, so a missing control is recorded here with its id
// and the null pointer still goes back to the caller.
QRadioButton* Radio(ui::Dialog& d, int id) {
    auto* r = d.controlAs<QRadioButton>(id);
    EXPECT_NE(r, nullptr) << id;
    return r;
}

// ---- KV410 "Config Device..."

TEST(Kv410ConfigDialog, OpensFromTheRecordAndWritesTheDigitOnOk) {
    // The button for a speaker digit has id 3000 plus the digit, so '5' checks 3005. '9' lies
    // outside 0 to 7 and opens as digit 0, button 3000. The second group follows currentOnly: 1
    // checks 2000 and 0 checks 2001.
    struct Case {
        std::uint8_t digit;
        std::int32_t currentOnly;
        int checked;
    } cases[] = {{'5', 1, 3005}, {'7', 0, 3007}, {'9', 1, 3000}, {'0', 0, 3000}};
    for (const Case& c : cases) {
        kv410::DeviceSettings s = kv410::InitialSettings();
        s.bytes[4] = c.digit;
        s.currentOnly = c.currentOnly;
        kv410::ConfigDialog d(s);
        Show(d);
        // Looks at all eight buttons, so a second checked one fails as well as a missing one.
        for (int id = 3000; id <= 3007; ++id) EXPECT_EQ(Radio(d, id)->isChecked(), id == c.checked) << id;
        EXPECT_EQ(Radio(d, 2000)->isChecked(), c.currentOnly == 1);
        EXPECT_EQ(Radio(d, 2001)->isChecked(), c.currentOnly == 0);
        EXPECT_TRUE(d.controlAs<QPushButton>(1)->hasFocus());
        d.command(ui::IdCancel);
        EXPECT_EQ(d.result(), ui::IdCancel);
        // This matters most for '9': the dialog showed digit 0, yet the record must still hold '9'
        // after Cancel.
        EXPECT_EQ(s.bytes[4], c.digit);  // Cancel writes nothing
    }

    // The second half clicks one button in each group and leaves with OK, starting from digit 0
    // and currentOnly 1, so both values have to change.
    kv410::DeviceSettings s = kv410::InitialSettings();
    kv410::ConfigDialog d(s);
    Show(d);
    Click(Radio(d, 3006));
    Click(Radio(d, 2001));
    // The two groups exclude within themselves only.
    EXPECT_TRUE(Radio(d, 3006)->isChecked());
    EXPECT_FALSE(Radio(d, 3000)->isChecked());
    EXPECT_TRUE(Radio(d, 2001)->isChecked());
    EXPECT_FALSE(Radio(d, 2000)->isChecked());
    Save(d, "kv410-config-device");
    d.command(ui::IdOk);
    EXPECT_EQ(d.result(), ui::IdOk);
    // Byte 4 is the digit of button 3006; the other seven bytes are those of the initial record
    // "ABNN0N00".
    EXPECT_EQ(Bytes(s.bytes, 8), "ABNN6N00");
    EXPECT_EQ(s.currentOnly, 0);
}

TEST(Kv410ConfigDialog, DefaultChecksLoudestAndCurrent) {
    // Both settings start away from their defaults, digit 4 and currentOnly 0, so a Default
    // command that did nothing would fail the checks.
    kv410::DeviceSettings s = kv410::InitialSettings();
    s.bytes[4] = '4';
    s.currentOnly = 0;
    kv410::ConfigDialog d(s);
    Show(d);
    // Puts the focus where a user's click would leave it. After the command, button 1 has to be
    // the default button, and 2002 must not be.
    d.controlAs<QPushButton>(kv410::kIdDefault)->setFocus();
    d.command(kv410::kIdDefault);
    for (int id = 3000; id <= 3007; ++id) EXPECT_EQ(Radio(d, id)->isChecked(), id == 3000) << id;
    EXPECT_TRUE(Radio(d, 2000)->isChecked());
    EXPECT_TRUE(d.controlAs<QPushButton>(1)->isDefault());
    EXPECT_FALSE(d.controlAs<QPushButton>(2002)->isDefault());
    d.command(ui::IdOk);
    EXPECT_EQ(Bytes(s.bytes, 8), "ABNN0N00");
    EXPECT_EQ(s.currentOnly, 1);
}

// ---- KV450 and KV480 "Config Device..."

struct DeviceCase {
    // Printed with each failed check, since the rows share the same lines of test code.
    const char* name;
    const kit::DeviceDialogLayout& layout;
    // Six characters are copied from this text, without its terminator, to form the record the
    // dialog opens with.
    const char* initial;
    // Clicked in this order on top of what the record already checked; a group with no click keeps
    // its opening state.
    std::vector<int> clicks;
    const char* sent;
    std::int32_t currentOnly;
};

TEST(DeviceDialog, ChoicesGiveTheRecord) {
    // The two terminals use the first two bytes the other way round. In the KV450 record byte 0 is
    // the internal reader and byte 1 the external one; in the KV480 record byte 0 is external and
    // byte 1 internal. Byte 4 is the lock state (N, K or P) and byte 5 the volume (0, 5 or 9) in
    // both. So KV480 with Pen, internal MSR, Partial and Mid gives P, M, N, N, P, 5.
    const DeviceCase cases[] = {
        {"KV450 unchanged", kv450::ConfigLayout(), "NBNNN9", {}, "NBNNN9", 1},
        {"KV450 locked, low, internal off", kv450::ConfigLayout(), "NBNNN9",
         {kv450::kIdLocked, kv450::kIdLow, kv450::kIdIntDisable}, "FBNNK0", 1},
        {"KV450 all", kv450::ConfigLayout(), "NBNNN9", {kit::kIdAll, kv450::kIdExtDisable}, "NDNNN9", 0},
        {"KV480 pen, MSR, partial, mid", kv480::ConfigLayout(), "ABNNN9",
         {kv480::kIdExtPen, kv480::kIdIntMsr, kv480::kIdPartial, kv480::kIdMid}, "PMNNP5", 1},
        {"KV480 disable both", kv480::ConfigLayout(), "ABNNN9", {kv480::kIdExtDisable, kv480::kIdIntDisable},
         "DDNNN9", 1},
    };
    for (const DeviceCase& c : cases) {
        std::uint8_t rec[6];
        std::memcpy(rec, c.initial, 6);
        // Starts at 1 in every row, so just the row that clicks kit::kIdAll ends with 0.
        std::int32_t current = 1;
        kit::DeviceDialog d(c.layout, rec, current);
        Show(d);
        for (int id : c.clicks) Click(Radio(d, id));
        d.command(ui::IdOk);
        EXPECT_EQ(d.result(), ui::IdOk) << c.name;
        EXPECT_EQ(Bytes(rec, 6), c.sent) << c.name;
        EXPECT_EQ(current, c.currentOnly) << c.name;
    }
}

// A byte that matches no button falls back to its group's default, while a valid byte stays. Here
// 'M' and 'K' are valid, and 'Z' and '1' are not.
TEST(DeviceDialog, OpeningRepairsBytesAndSetsEveryButton) {
    // KV480 bytes that no button shows, and fixed bytes that OK writes back.
    std::uint8_t rec[6] = {'Z', 'M', 'x', 'y', 'K', '1'};
    std::int32_t current = 0;
    kit::DeviceDialog d(kv480::ConfigLayout(), rec, current);
    Show(d);
    // Lists unchecked buttons along with checked ones, so a group that shows two marks at once
    // fails too.
    const std::vector<std::pair<int, bool>> expect = {
        {kv480::kIdExtAuto, true},   {kv480::kIdExtPen, false},  {kv480::kIdExtMsr, false},
        {kv480::kIdExtDisable, false}, {kv480::kIdIntMsr, true}, {kv480::kIdIntBarCode, false},
        {kv480::kIdIntDisable, false}, {kv480::kIdLocked, true}, {kv480::kIdUnlocked, false},
        {kv480::kIdHigh, true},      {kit::kIdAll, true},        {kit::kIdCurrent, false}};
    for (const auto& [id, on] : expect) EXPECT_EQ(Radio(d, id)->isChecked(), on) << id;
    EXPECT_TRUE(d.controlAs<QPushButton>(1)->hasFocus());
    Save(d, "kv480-config-device");
    d.command(ui::IdOk);
    // 'Z' became 'A' (Auto) and '1' became '9' (High), 'M' and 'K' stayed, and the fixed bytes 'x'
    // and 'y' were overwritten with 'N'.
    EXPECT_EQ(Bytes(rec, 6), "AMNNK9");
}

// The start records differ from the initial one in each byte that a button sets, and current
// starts at 0, so every group has something to reset.
TEST(DeviceDialog, DefaultThenOkGivesTheInitialRecord) {
    struct {
        const kit::DeviceDialogLayout& layout;
        const char* start;
        const char* initial;
        const char* screenshot;
    } cases[] = {{kv450::ConfigLayout(), "FDNNP0", "NBNNN9", "kv450-config-device"},
                 {kv480::ConfigLayout(), "DDNNP5", "ABNNN9", nullptr}};
    for (const auto& c : cases) {
        std::uint8_t rec[6];
        std::memcpy(rec, c.start, 6);
        std::int32_t current = 0;
        kit::DeviceDialog d(c.layout, rec, current);
        Show(d);
        // Taken before Default, so the picture shows the start record. The KV480 row has no name
        // because OpeningRepairsBytesAndSetsEveryButton already saves that dialog.
        if (c.screenshot) Save(d, c.screenshot);
        d.command(kit::kIdDefault);
        EXPECT_TRUE(d.controlAs<QPushButton>(1)->isDefault());
        EXPECT_TRUE(Radio(d, kit::kIdCurrent)->isChecked());
        d.command(ui::IdOk);
        EXPECT_EQ(Bytes(rec, 6), c.initial);
        EXPECT_EQ(current, 1);
    }
}

// ---- KV410 "Record Struct..."

class StructureTest : public ::testing::Test {
protected:
    // The dialog is built over caller here, so a test that wants another starting record has to
    // fill caller before it calls open().
    void open() {
        dialog = std::make_unique<kv410::StructureDialog>(caller);
        Show(*dialog);
    }
    // Usable only after open(); until then the pointer is empty.
    kv410::StructureDialog& d() { return *dialog; }
    template <class T>
    T* c(int id) { return d().controlAs<T>(id); }
    QString total() { return c<QLabel>(kv410::kIdTotal)->text(); }
    // A New that succeeds selects the field it made, so afterwards the editors sit on the last
    // field and the view has scrolled to show it.
    void add(int times) {
        for (int i = 0; i < times; ++i) d().command(kv410::kIdNew);
    }
    // Scrolls until the field is on screen, one step at a time as the user would.
    void reveal(int field) {
        while (field < d().editor().view.first) d().scrollStep(false);
        while (field > d().editor().view.first + 5) d().scrollStep(true);
    }
    // The cell ids run on from row to row, so the cell is the base id plus the row, which is the
    // field less the first visible field: field 3 with first 2 is row 1. reveal() has to come
    // first, or the sum would fall outside the six rows. The text goes in through the edit
    // control, so names() also shows that the control passes its text on to the record.
    void name(int field, const char* text) {
        reveal(field);
        d().selectCell(kv410::kIdNameCell + field - d().editor().view.first);
        c<QLineEdit>(kv410::kIdNameEdit)->setText(QString::fromLatin1(text));
    }
    // The size list starts at 1, so a size of 10 is entry 9. Like name(), this goes through the
    // control and needs the field on screen.
    void size(int field, int value) {
        reveal(field);
        d().selectCell(kv410::kIdSizeCell + field - d().editor().view.first);
        c<QComboBox>(kv410::kIdSizeList)->setCurrentIndex(value - 1);
    }
    // Reads the working copy, not caller. The bar after each name makes empty names and their
    // borders visible in the comparison.
    std::string names() {
        std::string s;
        for (int i = 0; i < kv410::FieldCount(d().editor().work); ++i) s += kv410::FieldName(d().editor().work, i) + "|";
        return s;
    }

    kv410::RecordStructure caller{};  // count 0: the editor takes the defaults
    // Declared after caller so that it is destroyed first, while the record it was built on still
    // exists.
    std::unique_ptr<kv410::StructureDialog> dialog;
};

TEST_F(StructureTest, OpensWithTheDefaultLayout) {
    open();
    // 12 for the one field plus 2 for the carriage return. A single field needs no field
    // delimiter, so the comma adds nothing.
    EXPECT_EQ(total(), "14 ");
    // One entry for each code from 1 to 255, so a code sits at index code - 1 and zero cannot be
    // chosen.
    EXPECT_EQ(c<QComboBox>(kv410::kIdFieldDelimiter)->count(), 255);
    EXPECT_EQ(c<QComboBox>(kv410::kIdFieldDelimiter)->currentText(), "2C  ,");
    EXPECT_EQ(c<QComboBox>(kv410::kIdRecordDelimiter)->currentText(), "0D");
    EXPECT_TRUE(c<QComboBox>(kv410::kIdFieldDelimiter)->hasFocus());
    EXPECT_EQ(c<QLabel>(kv410::kIdRowNumber)->text(), "1");
    for (int r = 1; r < 6; ++r) EXPECT_FALSE(c<QPushButton>(kv410::kIdNameCell + r)->isVisible()) << r;
    EXPECT_FALSE(c<QScrollBar>(kv410::kIdScrollBar)->isVisible());
    // Row 0 is being edited in place: the editors sit on its cells, which are hidden.
    auto* edit = c<QLineEdit>(kv410::kIdNameEdit);
    EXPECT_TRUE(edit->isVisible());
    EXPECT_EQ(edit->text(), "?");
    EXPECT_EQ(edit->maxLength(), 8);
    EXPECT_EQ(edit->pos(), c<QPushButton>(kv410::kIdNameCell)->pos());
    EXPECT_FALSE(c<QPushButton>(kv410::kIdNameCell)->isVisible());
    EXPECT_EQ(c<QComboBox>(kv410::kIdTypeList)->currentText(), "ASCII");
    EXPECT_EQ(c<QComboBox>(kv410::kIdSizeList)->currentText(), "12");
    EXPECT_EQ(d().editor().view.selectedRow, 0);
    Save(d(), "kv410-record-struct");

    d().command(ui::IdOk);
    EXPECT_EQ(d().result(), ui::IdOk);
    std::uint8_t msg[kv410::kMessageBuffer];
    ASSERT_EQ(kv410::StructureMessage(caller, msg), 14);
    // Three bytes give '?' and the two delimiters, then comes the field count as a letter ('A' is
    // 1). The field follows with its name padded to 8, its size as a letter ('L' is 12) and its
    // type '0'. That makes 4 + 10 = 14 bytes; the total of 14 shown in the dialog is a different
    // sum.
    EXPECT_EQ(Bytes(msg, 14), std::string("?,\rA?       L0"));
}

// Three fields of 10 give 30. Two commas add 1 each and the carriage return 2, so 34. A tab weighs
// 2, which gives 36; 0xDC weighs 1 and brings back 34. With 0x85 as record delimiter, weight 1,
// the total is 33.
TEST_F(StructureTest, DelimitersChangeTheTotal) {
    open();
    add(2);
    for (int f = 0; f < 3; ++f) size(f, 10);
    EXPECT_EQ(total(), "34 ");
    c<QComboBox>(kv410::kIdFieldDelimiter)->setCurrentIndex(0x09 - 1);
    EXPECT_EQ(total(), "36 ");
    c<QComboBox>(kv410::kIdFieldDelimiter)->setCurrentIndex(0xDC - 1);
    EXPECT_EQ(total(), "34 ");
    c<QComboBox>(kv410::kIdRecordDelimiter)->setCurrentIndex(0x85 - 1);
    EXPECT_EQ(total(), "33 ");
}

// Entry 3, the date and time type, forces the size to 17 and locks the size list, so the total is
// 17 + 2 = 19. Going back to ASCII unlocks the list but keeps 17; the earlier 12 does not return.
TEST_F(StructureTest, DateTimeFixesTheSizeAndAsciiKeepsIt) {
    open();
    d().selectCell(kv410::kIdTypeCell);
    c<QComboBox>(kv410::kIdTypeList)->setCurrentIndex(3);
    auto* sizes = c<QComboBox>(kv410::kIdSizeList);
    EXPECT_FALSE(sizes->isEnabled());
    EXPECT_EQ(sizes->currentText(), "17");
    EXPECT_EQ(total(), "19 ");
    c<QComboBox>(kv410::kIdTypeList)->setCurrentIndex(0);
    EXPECT_TRUE(sizes->isEnabled());
    EXPECT_EQ(sizes->currentText(), "17");
    EXPECT_EQ(kv410::FieldSize(d().editor().work, 0), 17);
    EXPECT_EQ(d().editor().work.fields[0].type, '0');
    // Another row and back: the cells show what the field holds.
    add(1);
    // New has moved the editors to row 1, so row 0 is shown by its cells again and their texts
    // must have been refreshed.
    EXPECT_EQ(c<QPushButton>(kv410::kIdSizeCell)->text(), "17");
    EXPECT_EQ(c<QPushButton>(kv410::kIdTypeCell)->text(), "ASCII");
}

// Sizes of 58, 58, 58 and 62 make 236, and three commas plus the carriage return add 5, giving
// 241. With 61 in the last field the total is 240, the largest that OK accepts.
TEST_F(StructureTest, OkRefusesAbove240AndPadsNames) {
    open();
    add(3);
    for (int f = 0; f < 3; ++f) size(f, 58);
    size(3, 62);
    name(0, "AB");
    name(1, "");
    EXPECT_EQ(total(), "241 Too Large!");
    d().command(ui::IdOk);
    EXPECT_TRUE(d().isVisible());  // refused, no message box
    // The count was 0 from the start, so the refused OK has copied nothing into caller.
    EXPECT_EQ(caller.count, 0);
    size(3, 61);
    EXPECT_EQ(total(), "240 ");
    d().command(ui::IdOk);
    EXPECT_EQ(d().result(), ui::IdOk);
    EXPECT_EQ(kv410::FieldCount(caller), 4);
    EXPECT_EQ(Bytes(caller.fields[0].name, 8), "AB      ");
    EXPECT_EQ(Bytes(caller.fields[1].name, 8), "        ");
    EXPECT_EQ(Bytes(caller.fields[2].name, 8), "?       ");
}

TEST_F(StructureTest, CancelLeavesTheCallerAlone) {
    // Filled before open(), so the dialog edits an existing layout instead of making its own
    // defaults, and the copy in before is what Cancel has to leave.
    kv410::SetDefaults(caller);
    const kv410::RecordStructure before = caller;
    open();
    add(2);
    name(0, "CHANGED");
    d().command(ui::IdCancel);
    EXPECT_EQ(d().result(), ui::IdCancel);
    EXPECT_EQ(std::memcmp(&before, &caller, sizeof caller), 0);
}

TEST_F(StructureTest, NewStopsAtSixteenAndDelAtOne) {
    open();
    d().command(kv410::kIdDel);
    EXPECT_EQ(kv410::FieldCount(d().editor().work), 1);
    add(15);
    EXPECT_EQ(kv410::FieldCount(d().editor().work), 16);
    // With 16 fields the last possible first field is 16 - 6 = 10, and the new field, index 15, is
    // in row 5. The scroll bar runs over the same range, 0 to 10.
    EXPECT_EQ(d().editor().view.first, 10);
    EXPECT_EQ(d().editor().view.selectedRow, 5);
    auto* bar = c<QScrollBar>(kv410::kIdScrollBar);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->maximum(), 10);
    EXPECT_EQ(bar->value(), 10);
    EXPECT_EQ(c<QLabel>(kv410::kIdRowNumber + 5)->text(), "16");
    add(1);
    EXPECT_EQ(kv410::FieldCount(d().editor().work), 16);
    Save(d(), "kv410-record-struct-16");
}

// Names count from 1 but indexes from 0. With first at 2, row 0 holds index 2, named "3". Moving
// it up would take it out of view, so nothing happens. One scroll step puts the same field in row
// 1, and then Move Up swaps it with "2" and leaves it in row 0.
TEST_F(StructureTest, MoveUpAtTheTopScrolledRowWaitsForAScrollStep) {
    open();
    add(7);
    for (int f = 0; f < 8; ++f) name(f, std::to_string(f + 1).c_str());
    auto* bar = c<QScrollBar>(kv410::kIdScrollBar);
    // View fields 3 to 8 (first visible 2).
    while (d().editor().view.first > 2) bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    while (d().editor().view.first < 2) bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    ASSERT_EQ(d().editor().view.first, 2);
    EXPECT_EQ(bar->value(), 2);
    d().selectCell(kv410::kIdNameCell);  // row 0: field 3
    d().command(kv410::kIdMoveUp);
    EXPECT_EQ(names(), "1|2|3|4|5|6|7|8|");
    bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(d().editor().view.first, 1);
    EXPECT_EQ(d().editor().view.selectedRow, 1);  // the same field, now in row 1
    EXPECT_EQ(c<QLineEdit>(kv410::kIdNameEdit)->text(), "3");
    d().command(kv410::kIdMoveUp);
    EXPECT_EQ(names(), "1|3|2|4|5|6|7|8|");
    EXPECT_EQ(d().editor().view.selectedRow, 0);
    EXPECT_EQ(c<QLineEdit>(kv410::kIdNameEdit)->text(), "3");
}

TEST_F(StructureTest, ScrollBarMovesOneFieldPerStepAndIgnoresDragging) {
    open();
    add(9);  // 10 fields, view 5 to 10
    auto* bar = c<QScrollBar>(kv410::kIdScrollBar);
    ASSERT_EQ(d().editor().view.first, 4);
    // A page step moves the view by one field, just like a single step: 4 becomes 3.
    bar->triggerAction(QAbstractSlider::SliderPageStepSub);
    EXPECT_EQ(d().editor().view.first, 3);
    bar->setSliderPosition(0);  // a drag
    bar->triggerAction(QAbstractSlider::SliderMove);
    EXPECT_EQ(d().editor().view.first, 3);
    // The bar has to be set back to the view's position, or it would stay at the dragged 0 while
    // the rows still start at field 4.
    EXPECT_EQ(bar->value(), 3);
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(d().editor().view.first, 4);  // n - 6 is the end
    EXPECT_EQ(c<QLabel>(kv410::kIdRowNumber)->text(), "5");
}

TEST_F(StructureTest, DelAndMoveDownKeepTheSelectionOnScreen) {
    open();
    add(7);  // 8 fields, view 3 to 8, field 8 selected in row 5
    for (int f = 0; f < 8; ++f) name(f, std::to_string(f + 1).c_str());
    d().selectCell(kv410::kIdNameCell + 5);
    d().command(kv410::kIdMoveDown);  // bottom row: nothing
    EXPECT_EQ(names(), "1|2|3|4|5|6|7|8|");
    // Deleting index 7 leaves seven fields, so the view can start at 1 at most and moves back by
    // one. The new last field, index 6, is selected in row 6 - 1 = 5.
    d().command(kv410::kIdDel);
    EXPECT_EQ(names(), "1|2|3|4|5|6|7|");
    EXPECT_EQ(d().editor().view.first, 1);
    EXPECT_EQ(d().editor().view.selectedRow, 5);
    EXPECT_EQ(c<QLineEdit>(kv410::kIdNameEdit)->text(), "7");
    d().selectCell(kv410::kIdNameCell + 2);  // field 4
    // Row 2 with first 1 is index 3. The swap takes it to index 4, and the selection follows it
    // into row 3.
    d().command(kv410::kIdMoveDown);
    EXPECT_EQ(names(), "1|2|3|5|4|6|7|");
    EXPECT_EQ(d().editor().view.selectedRow, 3);
}

// New has to leave the "?" in the edit control selected. If the cursor merely stood in the text,
// the typed letters would be added to it and the name would keep its "?".
TEST_F(StructureTest, TypingAfterNewReplacesTheNewName) {
    open();
    d().command(kv410::kIdNew);
    QTest::keyClicks(c<QLineEdit>(kv410::kIdNameEdit), "SHIFT");
    EXPECT_EQ(names(), "?|SHIFT|");
    // The cell lies hidden under the editor but is kept up to date, so it is right as soon as the
    // editor leaves the row.
    EXPECT_EQ(c<QPushButton>(kv410::kIdNameCell + 1)->text(), "SHIFT");
}

TEST_F(StructureTest, ClickingACellPutsTheEditorsOnItsRow) {
    open();
    add(2);
    // A widget has the keyboard focus only in an active window, so the focus check at the end
    // depends on this.
    d().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d()));
    auto* cell = c<QPushButton>(kv410::kIdTypeCell + 1);
    ASSERT_TRUE(cell->isVisible());
    QTest::mouseClick(cell, Qt::LeftButton);
    // After add(2) row 2 is selected, so the change to row 1 can only come from the click; up to a
    // second is allowed for it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return d().editor().view.selectedRow == 1; }, 1000));
    EXPECT_EQ(c<QComboBox>(kv410::kIdTypeList)->pos(), cell->pos());
    EXPECT_FALSE(cell->isVisible());
    EXPECT_TRUE(c<QPushButton>(kv410::kIdTypeCell + 2)->isVisible());  // the row it left
    EXPECT_TRUE(c<QComboBox>(kv410::kIdTypeList)->hasFocus());
}

}  // namespace
