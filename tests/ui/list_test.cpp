#include "modal_script.h"
#include "ui/dialog.h"
#include "ui/history_list.h"
#include "ui/line_list.h"
#include "ui/list_routines.h"

#include <QAccessible>
#include <QApplication>
#include <QListWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace ui;

namespace {

TEST(FitLineHeight, Table) {
    struct Case { int h, H, lineHeight, shrink; } cases[] = {
        {13, 100, 10, 0},  // 12, 14, 15, 11, 16, 17 tried before 10 divides it
        {16, 171, 19, 0},
        {20, 101, 25, 1},  // no exact height: the best one and one pixel less list
        {10, 100, 10, 0},  // already whole lines
        {13, 13, 13, 0},
        {3, 100, 3, 1},    // below 4 nothing is tried
        // Worked by hand: i=1: 15 (10), 17 (12), 18 (16); i=2: 14 (12), 19 (3), 20 (10);
        // i=3: 13 (3, a tie keeps 19), 21 (19), 22 (8); i=4: 12 (10), 23 (20), 24 (10).
        {16, 250, 19, 3},
    };
    for (const auto& c : cases) {
        const LineFit f = FitLineHeight(c.h, c.H);
        EXPECT_EQ(f.lineHeight, c.lineHeight) << c.h << "/" << c.H;
        EXPECT_EQ(f.shrink, c.shrink) << c.h << "/" << c.H;
    }
}

TEST(TopLineAfterAdd, Table) {
    struct Case { int n, v, t, top; } cases[] = {
        {3, 5, 0, 0},      // all lines fit: top is line 0
        {10, 5, 0, 0},     // the top is not near the end: unchanged, the current line scrolls
        {10, 5, 7, 5},     // t + v > n: line n - v on top
        {5, 5, 3, 0},
        {1024, 7, 1018, 1017},
    };
    for (const auto& c : cases) EXPECT_EQ(TopLineAfterAdd(c.n, c.v, c.t), c.top) << c.n << "," << c.v << "," << c.t;
}

// A list whose client area is exactly clientH pixels high.
void sizeClient(LineList& l, int clientH) {
    const int frame = l.height() - l.contentsRect().height();
    l.setGeometry(10, 20, 150, clientH + frame);
}

TEST(FitListItemHeight, AdjustsLineHeightAndList) {
    struct Case { int h, H, lineHeight, top, clientH; } cases[] = {
        {13, 100, 10, 20, 100},
        {16, 171, 19, 20, 171},
        {20, 101, 25, 20, 100},  // top edge moves by 1/2 = 0, the bottom one up by 1
    };
    for (const auto& c : cases) {
        const LineFit f = FitLineHeight(c.h, c.H);
        LineList l;
        l.setLineHeight(c.h);
        sizeClient(l, c.H);
        FitListItemHeight(&l);
        EXPECT_EQ(l.lineHeight(), f.lineHeight) << c.h << "/" << c.H;
        EXPECT_EQ(l.clientHeight(), c.H - f.shrink);
        EXPECT_EQ(l.geometry().top(), 20 + f.shrink / 2);
        EXPECT_EQ(l.geometry().left(), 10);
        EXPECT_EQ(l.width(), 150);
        EXPECT_EQ(l.clientHeight() % l.lineHeight(), 0);
    }
}

TEST(AddListLine, CapDropsTheFirstAndBringsTheNewestIntoView) {
    LineList l;
    l.setLineHeight(10);
    sizeClient(l, 50);
    l.show();
    struct Case { int limit, adds, count; const char* first; } cases[] = {
        {0, 30, 30, "0"}, {1024, 30, 30, "0"}, {20, 30, 20, "10"}, {1, 3, 1, "2"}};
    for (const auto& c : cases) {
        l.clearLines();
        for (int i = 0; i < c.adds; ++i) AddListLine(&l, QString::number(i), c.limit, true);
        EXPECT_EQ(l.count(), c.count);
        EXPECT_EQ(l.text(0), c.first);
        EXPECT_EQ(l.text(l.count() - 1), QString::number(c.adds - 1));
        EXPECT_EQ(l.currentLine(), l.count() - 1);
        EXPECT_EQ(l.topLine(), std::max(0, l.count() - 5));
    }
    // Without the flag nothing moves.
    l.setTopLine(0);
    AddListLine(&l, "quiet", 0, false);
    EXPECT_EQ(l.topLine(), 0);
}

TEST(LineList, SortedInsertUsesTheListCollation) {
    LineList l;
    l.setSorted(true);
    const QStringList in = {"B:\\zeta\v10", "b:\\Alpha", "B:\\\rKV450", "0:\\\r", "A:\\\rKV410",
                            "a:\\data", "B:\\alpha\v3"};
    for (const QString& s : in) l.addLine(s);
    // The header of B comes before its files; equal keys keep their insertion order.
    const QStringList wantFixed = {"0:\\\r", "A:\\\rKV410", "a:\\data", "B:\\\rKV450", "b:\\Alpha",
                                   "B:\\alpha\v3", "B:\\zeta\v10"};
    EXPECT_EQ(l.lines(), wantFixed);

#ifndef _WIN32
    // Qt's own sort would put the files of "b" after every "B" header and file. (Qt for Windows
    // sorts by the system's collation, which happens to give the list's order for these lines.)
    QListWidget qt;
    qt.addItems(in);
    qt.sortItems();
    QStringList qtOrder;
    for (int i = 0; i < qt.count(); ++i) qtOrder << qt.item(i)->text();
    EXPECT_NE(qtOrder, wantFixed);
#endif

    EXPECT_EQ(l.findPrefix("b:\\ALPHA"), 4);
    EXPECT_EQ(l.findPrefix("b:\\ALPHA", 4), 5);
    EXPECT_EQ(l.findPrefix("B:\\ALPHA\v"), 5);
    EXPECT_EQ(l.findExact("b:\\alpha"), 4);
    EXPECT_EQ(l.findPrefix("C:"), -1);
    l.removeLine(0);
    EXPECT_EQ(l.text(0), "A:\\\rKV410");
    EXPECT_EQ(l.text(99), "");
}

class Recorder : public Dialog {
public:
    void command(int id) override { ids.push_back(id); }
    std::vector<int> ids;
};

TEST(LineList, TypedCharactersSwallowedDeletePostsToTheWindow) {
    Recorder d;
    LineList* l = d.addList(1004, 5, 5, 100, 60);
    for (const char* s : {"alpha", "beta", "gamma"}) l->addLine(s);
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    l->setFocus();
    l->setSelectedLine(0);
    QTest::keyClicks(l, "g");  // a plain list would jump to "gamma"
    EXPECT_EQ(l->selectedLine(), 0);
    QTest::keyClick(l, Qt::Key_Down);  // other keys still work
    EXPECT_EQ(l->selectedLine(), 1);

    QTest::keyClick(l, Qt::Key_Delete);
    EXPECT_TRUE(d.ids.empty());  // posted, not sent
    QApplication::processEvents();
    EXPECT_EQ(d.ids, std::vector<int>{2003});

    d.ids.clear();
    const QPoint third = l->visualRect(l->model()->index(2, 0)).center();
    QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, third);
    QTest::mouseDClick(l->viewport(), Qt::LeftButton, {}, third);
    EXPECT_EQ(d.ids, std::vector<int>{1004});
}

TEST(LineList, ScreenReadersSeeLinesAndSelection) {
    Recorder d;
    LineList* h = d.addList(1013, 5, 5, 200, 60);
    MakeHistoryList(h);
    h->setAccessibleName("History");
    LogExchange(h, QString("Reset A"), std::nullopt, 4, 1024);
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    QAccessibleInterface* ai = QAccessible::queryAccessibleInterface(h);
    ASSERT_NE(ai, nullptr);
    EXPECT_EQ(ai->text(QAccessible::Name), "History");
    QStringList texts;
    for (int i = 0; i < ai->childCount(); ++i) {
        QAccessibleInterface* c = ai->child(i);
        if (c && c->role() == QAccessible::ListItem) texts << c->text(QAccessible::Name);
    }
    EXPECT_EQ(texts, (QStringList{"Send Reset A", "Recv <ACK>"}));
    EXPECT_EQ(h->selectedLine(), -1);
}

TEST(LogExchange, LinesAndCap) {
    LineList h;
    MakeHistoryList(&h);
    LogExchange(&h, QString("DnLoad A:\\X"), QString("text"), 129, 3);
    EXPECT_EQ(h.lines(), (QStringList{"SDnLoad A:\\X", "Rtext", "R<LENGTH>"}));
    LogExchange(&h, std::nullopt, std::nullopt, 257 & 0xFF, 3);  // a plug-in masks: "<OK>"
    EXPECT_EQ(h.lines(), (QStringList{"Rtext", "R<LENGTH>", "R<OK>"}));
    LogExchange(&h, QString(QString(300, 'x')), std::nullopt, 0, 3);
    EXPECT_EQ(h.text(2).size(), 255);
}

TEST(HistoryDrawing, LabelColumnAndDivider) {
    LineList h;
    MakeHistoryList(&h);
    h.resize(300, 60);
    h.addLine("SRun X");
    h.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&h));
    const QImage img = h.viewport()->grab().toImage();
    const int w = h.fontMetrics().horizontalAdvance("XXXX");
    const QColor divider = img.pixelColor(w + 4, h.lineHeight() / 2);
    EXPECT_EQ(divider, greyTextColour(&h));
    EXPECT_NE(img.pixelColor(w + 6, 1), divider);  // the text's column is filled with the window colour
}

}  // namespace
