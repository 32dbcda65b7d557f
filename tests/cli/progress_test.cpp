// The progress bar's text: the share of the bar filled, the percentage and the bytes, and what
// it shows when the terminal gave no size.
#include "progress.h"

#include <gtest/gtest.h>

namespace {

TEST(ProgressLine, FillsTheBarByTheShareDone) {
    const struct {
        int32_t done, total;
        const char* text;
    } cases[] = {
        {0, 200, "A:\\F [----------] 0% 0/200 Bytes"},
        {100, 200, "A:\\F [#####-----] 50% 100/200 Bytes"},
        {199, 200, "A:\\F [#########-] 99% 199/200 Bytes"},
        {200, 200, "A:\\F [##########] 100% 200/200 Bytes"},
        {300, 200, "A:\\F [##########] 150% 300/200 Bytes"},  // a terminal that sent more than it said
        {2000000000, 2100000000, "A:\\F [#########-] 95% 2000000000/2100000000 Bytes"},  // no overflow
        {0, 0, "A:\\F [##########] 0 Bytes"},                 // an empty file
        {480, -1, "A:\\F [??????????] 480 Bytes"},            // no size known
    };
    for (const auto& c : cases) EXPECT_EQ(cli::Progress::Line("A:\\F", c.done, c.total, 10), c.text);
}

}  // namespace
