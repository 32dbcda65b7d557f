// The window and the key editor as the user sees them, checked by pixels; saved as PNG when
// HN700_SCREENSHOTS names a folder.
#include "hn700_fixture.h"

#include "define_key_dialog.h"

#include <QDir>

namespace {

void Save(QWidget* w, const char* name) {
    const QByteArray dir = qgetenv("HN700_SCREENSHOTS");
    if (!dir.isEmpty()) w->grab().save(QDir(QString::fromLocal8Bit(dir)).filePath(QString::fromLatin1(name)));
}

TEST_F(Hn700Test, WindowShowsTheListsAndWidensWithTheInformation) {
    hostTerminals->addLine(QStringLiteral("A:\\\rHN700 V1.20"));
    hostTerminals->addLine(QStringLiteral("A:\\MAIN.EXE\v12000"));
    hostTerminals->addLine(QStringLiteral("A:\\VORNA.TAB\v1920"));
    hostLocals->addLine(QStringLiteral("APP.EXE\t03/04/2025\t1000"));
    window.reset();
    open();
    window->Log(QStringLiteral("DnLoad A:\\MAIN.EXE"), std::nullopt, TARVEX_ACK);
    QTest::qWait(50);
    const QImage normal = window->grab().toImage();
    Save(window.get(), "hn700-tool-box.png");
    window->command(hn700::kIdTerminalToggle);
    QTest::qWait(50);
    const QImage wide = window->grab().toImage();
    Save(window.get(), "hn700-tool-box-widened.png");
    // The size column appears at the right of the widened list.
    const QRect list = window->terminalList()->geometry();
    int darkNormal = 0, darkWide = 0;
    for (int x = list.left() + list.width() * 3 / 4; x < list.right() - 4; ++x)
        for (int y = list.top(); y < list.top() + 60; ++y) {
            if (qGray(normal.pixel(x, y)) < 100) ++darkNormal;
            if (qGray(wide.pixel(x, y)) < 100) ++darkWide;
        }
    EXPECT_GT(darkWide, darkNormal + 10);
}

TEST(Hn700Editor, KeyPictureAndPreviewAreDrawn) {
    hn700::FunctionKeyRequest r{};
    r[0] = 'A'; r[1] = 'F'; r[2] = '3';
    hn700::DefineKeyDialog d(r);
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    d.edit()->setText(QString(QChar(0x0D)) + QStringLiteral("Hi 0a") + QChar(0xE0) + QChar(0xF0));
    QTest::qWait(50);
    const QImage shot = d.grab().toImage();
    Save(&d, "hn700-define-key.png");
    // A special key's face at its hot spot, and the preview's green.
    const QPoint enter = d.hotSpots()[2];
    EXPECT_EQ(shot.pixel(enter + QPoint(-7, 0)), QColor(120, 170, 230).rgb());
    const QRect box = d.previewRect();
    EXPECT_EQ(shot.pixel(box.right() - 2, box.top() + 2), qRgb(80, 180, 80));
}

}  // namespace
