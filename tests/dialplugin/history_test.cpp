// The History of the modem tool: raw modem text split into lines, and the cut to 1024 lines.
#include "dial/modem_history.h"
#include "ui/line_list.h"
#include "ui/list_routines.h"

#include <gtest/gtest.h>

using namespace dial;

namespace {

struct History : ::testing::Test {
    ui::LineList list;
    // The list needs a size, a fitted line height and to be shown before its visible lines can be
    // counted.
    void SetUp() override {
        list.resize(300, 120);
        list.show();
        ui::FitListItemHeight(&list);
    }
    // Each line holds its own index, so the text shows which lines a cut has removed.
    void fill(int n) {
        QStringList lines;
        for (int i = 0; i < n; ++i) lines << QString::number(i);
        list.setLines(lines);
    }
};

TEST_F(History, TextIsSplitAtEveryLineEndWithoutEmptyLines) {
    // CR and LF in any mix separate lines, so "\n\r" before CONNECT leaves no empty one. Text
    // after the last line end still becomes a line, and blanks are kept.
    struct Case { const char* text; QStringList lines; };
    const Case cases[] = {
        {"ATI3\r\nKV modem 2.1\r\n", {"ATI3", "KV modem 2.1"}},
        {"\r\n\r\nOK\r\n\r\n", {"OK"}},
        {"RING\rRING\nRING\n\rCONNECT 9600", {"RING", "RING", "RING", "CONNECT 9600"}},
        {"", {}},
        {"\r\n", {}},
        {"  spaces stay  ", {"  spaces stay  "}},
    };
    for (const Case& c : cases) {
        list.clearLines();
        AddHistoryLines(&list, QString::fromLatin1(c.text));
        EXPECT_EQ(list.lines(), c.lines) << c.text;
    }
}

TEST_F(History, NewestLineBecomesCurrentAndVisible) {
    for (int i = 0; i < 40; ++i) AddHistoryLines(&list, QStringLiteral("line %1\r\n").arg(i));
    EXPECT_EQ(list.count(), 40);
    EXPECT_EQ(list.currentLine(), 39);
    // The last line is in view when the top line plus the visible ones reach 40.
    EXPECT_GE(list.topLine() + list.visibleLines(), 40);
    // A top line above 0 proves that the list really scrolled.
    EXPECT_GT(list.topLine(), 0);
}

TEST_F(History, TrimKeepsTheNewestLines) {
    struct Case { int before; int after; QString first; };
    // Of 1030 lines the oldest six go, so the first one left reads "6".
    const Case cases[] = {{1030, 1024, "6"}, {1024, 1024, "0"}, {1000, 1000, "0"}, {0, 0, ""}};
    for (const Case& c : cases) {
        fill(c.before);
        TrimHistory(&list, kHistoryLimit);
        EXPECT_EQ(list.count(), c.after) << c.before;
        EXPECT_EQ(list.text(0), c.first) << c.before;
        if (c.before >= kHistoryLimit) {
            EXPECT_EQ(list.text(list.count() - 1), QString::number(c.before - 1));
            EXPECT_EQ(list.currentLine(), list.count() - 1);
        }
    }
}

}  // namespace
