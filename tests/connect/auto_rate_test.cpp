/*
 * Checks the walk through the trial rate codes from the first to the last, which codes count as
 * trial codes, and the number a code stands for.
 */
#include "ops/auto_rate.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(AutoRate, TriesEveryRateOnceFromFastestToSlowestThenStops) {
    std::string tried;
    char code = ops::kFirstTrialCode;
    // The guard ends the walk after 20 codes, so a cycle fails the comparison instead of hanging.
    for (int guard = 0; guard < 20 && ops::IsTrialCode(code); ++guard) {
        tried += code;
        code = ops::NextTrialCode(code);
    }
    EXPECT_EQ(tried, "A98765432");  // 57600 down to 300 bit/s
    EXPECT_FALSE(ops::IsTrialCode(code));
}

TEST(AutoRate, OnlyTheNineLineRatesAreTrialCodes) {
    for (char c : std::string("0 1BFa:@")) EXPECT_FALSE(ops::IsTrialCode(c)) << c;
    for (char c : std::string("23456789A")) EXPECT_TRUE(ops::IsTrialCode(c)) << c;
}

TEST(AutoRate, BaudCodeValueIsItsHexDigit) {
    EXPECT_EQ(ops::BaudCodeValue('2'), 2);
    EXPECT_EQ(ops::BaudCodeValue('9'), 9);
    EXPECT_EQ(ops::BaudCodeValue('A'), 10);
    EXPECT_EQ(ops::BaudCodeValue('G'), -1);
}

}  // namespace
