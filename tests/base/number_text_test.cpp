/*
 * Pins the exact text ShortestText gives, with as few digits as still read back to the same value
 * of the argument's own type.
 */
#include "base/number_text.h"

#include <gtest/gtest.h>

#include <limits>

namespace vandro {
namespace {

TEST(ShortestText, ReadsBackExactlyWithNoDigitToSpare) {
    EXPECT_EQ(ShortestText(0.1), "0.1");
    EXPECT_EQ(ShortestText(0.1f), "0.1");  // not the double nearest to the float
    // Widening keeps the float's rounding error, which takes 17 digits to show.
    EXPECT_EQ(ShortestText(static_cast<double>(0.1f)), "0.10000000149011612");
    EXPECT_EQ(ShortestText(-450.0f), "-450");
    EXPECT_EQ(ShortestText(1e20), "1e+20");
    EXPECT_EQ(ShortestText(-0.0), "-0");
    EXPECT_EQ(ShortestText(std::numeric_limits<double>::infinity()), "inf");
}

}  // namespace
}  // namespace vandro
