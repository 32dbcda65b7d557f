// The function-key editor: the request sent, the picture's hot spots and their scaling, the
// preview in the terminal's font.
#include "hn700_fixture.h"

#include "define_key_dialog.h"
#include "device_font.h"

#include <QLineEdit>
#include <QMessageBox>

namespace {

// Checks how a text typed or clicked in the key editor becomes the request that defines a function
// key. The font and request tests work on plain data. The Hn700Define tests go the whole way, from
// the window's command through the dialog and the simulated line, and read the key back from
// terminal A. The editor tests put a dialog directly on a request buffer, which it completes in
// place on OK. Steps for modal windows are scripted before the command that opens them.
std::string KeyOf(tarvex::sim::Line& line, int i) {
    std::string s;
    line.inspect('A', [&](const tarvex::sim::Terminal& t) { s = t.functionKeys[size_t(i)]; });
    return s;
}

TEST(Hn700Font, GlyphsFollowTheDisplayLayout) {
    const hn700::DeviceFont& f = hn700::TerminalFont();
    struct Row { int code; std::uint8_t b[5]; } rows[] = {
        {0x41, {0x7E, 0x11, 0x11, 0x11, 0x7E}}, {0x30, {0x3E, 0x51, 0x49, 0x45, 0x3E}},
        {0x61, {0x20, 0x54, 0x54, 0x54, 0x78}}, {0x08, {0x7F, 0x77, 0x63, 0x77, 0x7F}},
        {0x0D, {0x60, 0x70, 0x3F, 0x03, 0x03}}, {0xC4, {0x08, 0x08, 0x08, 0x08, 0x08}},
        {0xDB, {0x7F, 0x7F, 0x7F, 0x7F, 0x7F}}, {0xE0, {0x38, 0x44, 0x28, 0x10, 0x28}},
        {0xE1, {0x7E, 0x21, 0x25, 0x1A, 0x00}}, {0xE2, {0x7F, 0x01, 0x01, 0x01, 0x00}},
        {0xE3, {0x7E, 0x02, 0x02, 0x02, 0x7E}}, {0xE4, {0x41, 0x63, 0x55, 0x49, 0x61}},
        {0xF0, {0x2A, 0x2A, 0x2A, 0x2A, 0x2A}}, {0xFF, {0x7F, 0x41, 0x41, 0x41, 0x7F}},
        {0x00, {0, 0, 0, 0, 0}}, {0x20, {0, 0, 0, 0, 0}}, {0x7F, {0, 0, 0, 0, 0}},
    };
    // The table holds five column bytes per code, so 0x41 occupies bytes 325 to 329.
    for (const Row& r : rows)
        for (int j = 0; j < 5; ++j) EXPECT_EQ(f[5 * r.code + j], r.b[j]) << std::hex << r.code << " column " << j;
    // Every other code has a shape, and no two printable ASCII glyphs are alike.
    for (int code = 1; code < 256; ++code) {
        // Space and 127 are blank by design, as the rows above require; code 0 is blank too, and
        // the loop starts after it.
        if (code == 32 || code == 127) continue;
        int bits = 0;
        // ORing the columns gives zero only when no pixel of the glyph is set.
        for (int j = 0; j < 5; ++j) bits |= f[5 * code + j];
        EXPECT_NE(bits, 0) << code;
    }
    // Starts at 33 because the space is blank, and b starts after a so that each pair is compared
    // once.
    for (int a = 33; a < 127; ++a)
        for (int b = a + 1; b < 127; ++b)
            EXPECT_NE(std::memcmp(&f[5 * a], &f[5 * b], 5), 0) << char(a) << " " << char(b);
}

TEST(Hn700Request, TextIsPaddedAndCounted) {
    // The count is a single character, '0' plus the length: 2 gives '2', and 15 gives 48 + 15 =
    // 63, which is '?'. It is therefore not a decimal digit above 9.
    struct Case { QByteArray text; char length; } cases[] = {
        {"AB", '2'}, {"", '0'}, {"123456789012345", '?'},
    };
    for (const Case& c : cases) {
        hn700::FunctionKeyRequest r{};
        // Byte 3 goes in as 15 and must come out as the count character.
        r[0] = 'D'; r[1] = 'F'; r[2] = '2'; r[3] = 15;
        hn700::CompleteRequest(r, c.text);
        EXPECT_EQ(r[3], c.length);
        // The text field is always bytes 4 to 18, so "AB" is followed by 13 spaces.
        std::string body(r.begin() + 4, r.begin() + 19);
        EXPECT_EQ(body, c.text.toStdString() + std::string(15 - c.text.size(), ' '));
        // The zero after the field must survive the padding, since it lets the text be read as a C
        // string.
        EXPECT_EQ(r[19], 0);
    }
}

class Hn700Define : public Hn700Test {};

TEST_F(Hn700Define, DefineF2SendsTheTextToTheSelectedTerminal) {
    hostTerminals->addLine(QStringLiteral("A:\\\rHN700 V1.20"));
    open();
    testsupport::ModalScript script;
    script.run("Define Function Key...", [](QWidget* w) {
        auto* d = qobject_cast<hn700::DefineKeyDialog*>(w);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->control(hn700::DefineKeyDialog::IdKeyName)->property("text").toString(),
                  QStringLiteral("A:\\ F2"));
        d->edit()->setText(QStringLiteral("AB"));
        d->command(ui::IdOk);
    });
    ASSERT_TRUE(select(window->terminalList(), QStringLiteral("A:\\")));
    window->activateWindow();
    window->commandList()->setFocus();
    window->commandList()->setSelectedLine(1);
    window->command(ui::IdOk);  // Enter on the Command list
    EXPECT_TRUE(script.finish());
    // The key is read only after the history shows an entry, because the exchange with the
    // terminal takes time.
    EXPECT_TRUE(testsupport::waitFor([&] { return !historyLines().isEmpty(); }));
    EXPECT_EQ(KeyOf(line, 1), "AB");
    EXPECT_EQ(historyLines(), (QStringList{sent("A:\\ Define F2"), recv("<YES>")}));

    // Cancel sends nothing; an empty text is a definition of length 0.
    script.press("Define Function Key...", "Cancel");
    window->command(hn700::kCmdDefineBase + 1);
    EXPECT_TRUE(script.finish());
    // The two lines are those of the first definition; a cancelled dialog adds none.
    EXPECT_EQ(historyLines().size(), 2);
    // The edit is left untouched here, so this also shows that the dialog opens empty and not with
    // the "AB" defined before.
    script.run("Define Function Key...", [](QWidget* w) {
        auto* d = static_cast<hn700::DefineKeyDialog*>(w);
        d->command(ui::IdOk);
    });
    window->command(hn700::kCmdDefineBase + 1);
    EXPECT_TRUE(script.finish());
    // The earlier "AB" must be gone: a definition of length 0 clears the key.
    EXPECT_EQ(KeyOf(line, 1), "");
}

TEST_F(Hn700Define, NoTerminalSelectedSelectsTheFirstAndStops) {
    hostTerminals->addLine(QStringLiteral("A:\\\rHN700 V1.20"));
    open();
    window->terminalList()->setSelectedLine(-1);
    window->command(hn700::kCmdDefineBase);
    EXPECT_EQ(window->terminalList()->selectedLine(), 0);
    EXPECT_TRUE(historyLines().isEmpty());
}

TEST(Hn700Editor, PictureClicksAppendTheKeyCodes) {
    // The dialog writes its result into r, so r is declared first and outlives it.
    hn700::FunctionKeyRequest r{};
    r[0] = 'A'; r[1] = 'F'; r[2] = '1'; r[3] = 15;
    hn700::DefineKeyDialog d(r);
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    // The hot spots follow the laid-out picture, so clicking before the layout is done could miss
    // them.
    ASSERT_TRUE(testsupport::waitFor([&] { return d.laidOut(); }));
    const auto spot = [&](int i) { return d.hotSpots()[size_t(i)]; };
    QTest::mouseClick(&d, Qt::LeftButton, {}, spot(2));  // Enter
    QTest::mouseClick(&d, Qt::LeftButton, {}, spot(0));  // Exit
    QCoreApplication::processEvents();
    EXPECT_EQ(d.edit()->text(), QString(QChar(0x0D)) + QChar(0xE0));
    // The cursor ends behind the added characters, so the next one goes after them.
    EXPECT_EQ(d.edit()->cursorPosition(), 2);
    // 10 pixels beside or 5 above adds nothing; 9 and 4 still hit.
    QTest::mouseClick(&d, Qt::LeftButton, {}, spot(3) + QPoint(10, 0));
    QTest::mouseClick(&d, Qt::LeftButton, {}, spot(3) + QPoint(0, -5));
    QCoreApplication::processEvents();
    EXPECT_EQ(d.edit()->text().size(), 2);
    QTest::mouseClick(&d, Qt::LeftButton, {}, spot(3) + QPoint(9, 4));
    QCoreApplication::processEvents();
    EXPECT_EQ(d.edit()->text().size(), 3);

    // The preview: the note shape and alpha in black on green, a red mark under each cell.
    d.edit()->setText(QString(QChar(0x0D)) + QChar(0xE0));
    const QImage img = d.previewImage();
    ASSERT_FALSE(img.isNull());
    // The glyph area is centred by a height of 9: an image 21 high gives b = 6, and one of 9 or
    // less starts at 0.
    const int b = img.height() > 9 ? (img.height() - 9) / 2 : 0;
    const hn700::DeviceFont& f = hn700::TerminalFont();
    for (int pos = 0; pos < 2; ++pos) {
        const int code = pos == 0 ? 0x0D : 0xE0;
        for (int j = 0; j < 5; ++j)
            for (int k = 0; k < 8; ++k) {
                // Bit 0 is the top row of a column, and bit 7 the bottom one.
                const bool on = f[5 * code + j] & (1 << k);
                // Cells are 6 pixels apart, five columns and a gap, and start at x = 1, so the
                // second glyph's first column is at x = 7.
                EXPECT_EQ(img.pixel(6 * pos + j + 1, b + k + 1), on ? qRgb(0, 0, 0) : qRgb(80, 180, 80));
            }
        // The mark is under the middle column, three pixels below the glyph's last row at b + 8.
        EXPECT_EQ(img.pixel(6 * pos + 3, b + 11), qRgb(255, 0, 0));
    }
    EXPECT_EQ(img.pixel(0, 0), qRgb(0, 0, 0));

    // A full text takes no more clicks.
    d.edit()->setText(QStringLiteral("123456789012345"));
    // Sends the command of hot spot 2 directly, without the mouse, so the limit of 15 characters
    // is tested on the command itself.
    d.command(hn700::DefineKeyDialog::kCmdHotSpot + 2);
    EXPECT_EQ(d.edit()->text(), QStringLiteral("123456789012345"));
    d.command(ui::IdOk);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.data() + 4)), "123456789012345");
}

TEST(Hn700Editor, TallClientCentresThePicture) {
    hn700::FunctionKeyRequest r{};
    hn700::DefineKeyDialog d(r);
    // The picture is 160 by 340: a height of 400 leaves 60 over, half of it above, while the spare
    // width stays at the right.
    d.layOut(300, 400);
    EXPECT_EQ(d.pictureRect(), QRect(0, 30, 160, 340));
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(d.hotSpots()[size_t(i)], QPoint(hn700::kHotSpots[i].x, hn700::kHotSpots[i].y + 30)) << i;
    }
    // 80 by 170 halves both sides and leaves nothing to centre, so spot 1 at (58, 62) lies near
    // (116, 124) in the full picture.
    d.layOut(80, 170);  // half size: everything scaled
    EXPECT_EQ(d.pictureRect(), QRect(0, 0, 80, 170));
    EXPECT_EQ(d.hotSpots()[1], QPoint(58, 62));
}

}  // namespace

// The key keeps one byte per character: a character beyond that is refused by name and the
// request stays as it was, never sent with "?" in its place.
TEST(Hn700Editor, ACharacterTheKeyCannotKeepIsRefusedByName) {
    hn700::FunctionKeyRequest r{};
    r[0] = 'A'; r[1] = 'F'; r[2] = '1'; r[3] = 15;
    const hn700::FunctionKeyRequest before = r;
    hn700::DefineKeyDialog d(r);
    d.show();
    // U+20AC is 8364, far above the 255 that one byte can hold; the space and the 5 would fit.
    d.edit()->setText(QStringLiteral("\u20AC 5"));
    QString text;
    testsupport::ModalScript script;
    // The message box bears the editor's own title. The editor is merely shown here, not run as a
    // modal dialog, so this step is for the box.
    script.run(QStringLiteral("Define Function Key..."), [&text](QWidget* w) {
        text = qobject_cast<QMessageBox*>(w)->text();
        testsupport::findButton(w, QStringLiteral("OK"))->click();
    });
    d.command(ui::IdOk);
    EXPECT_TRUE(script.finish());
    EXPECT_TRUE(text.contains(QStringLiteral("\"\u20AC\" (U+20AC)"))) << text.toStdString();
    EXPECT_EQ(r, before);
    // The editor stays open after the refusal, so the text can still be changed.
    EXPECT_TRUE(d.isVisible());
}
