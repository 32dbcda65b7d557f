// The progress bar's text: the share of the bar filled, the percentage and the bytes, and what
// it shows when the terminal gave no size.
#include "progress.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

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

TEST(ProgressLine, AddsTheRateAndTheTimeLeftOnceASecondHasPassed) {
    const struct {
        int32_t done, total;
        int64_t elapsedMs;
        const char* tail;
    } cases[] = {
        {100, 200, 500, "100/200 Bytes"},                        // too soon to tell
        {0, 200, 5000, "0/200 Bytes"},                           // nothing moved: no rate
        {1000, 3000, 2000, "1000/3000 Bytes  500 B/s, 0:04 left"},
        {3072, 10240, 1000, "3072/10240 Bytes  3.0 KB/s, 0:03 left"},  // rounded up
        {1000000, 9000000, 1000, "Bytes  976.6 KB/s, 0:08 left"},
        {480, -1, 2000, "480 Bytes  240 B/s"},                   // no size: no time left
        {2000, 2000, 4000, "2000/2000 Bytes  500 B/s"},          // done
        {100, 500000, 1000, "100/500000 Bytes  100 B/s, 1:23:19 left"},
    };
    for (const auto& c : cases) {
        const std::string line = cli::Progress::Line("A:\\F", c.done, c.total, 10, c.elapsedMs);
        EXPECT_EQ(line.substr(line.size() - std::min(line.size(), std::string(c.tail).size())), c.tail) << line;
        EXPECT_EQ(line.find(" left") != std::string::npos, std::string(c.tail).find(" left") != std::string::npos) << line;
    }
}

}  // namespace
