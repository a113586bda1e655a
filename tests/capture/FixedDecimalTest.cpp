// SPDX-License-Identifier: GPL-3.0-or-later
#include "capture/FixedDecimal.h"

#include <gtest/gtest.h>

namespace pulmetra {

namespace {

// Checks that FormatFixed rounds to the given number of decimals, keeps trailing zeros, inserts
// the separator unchanged even when it takes several bytes, and fills up short results with spaces
// on the left.
TEST(FormatFixed, HasTheGivenDecimalsAndSeparator) {
    EXPECT_EQ(FormatFixed(102.1276595744681, 2, "."), "102.13");
    EXPECT_EQ(FormatFixed(102.1276595744681, 2, ","), "102,13");
    EXPECT_EQ(FormatFixed(119.88011988011988, 2, "."), "119.88");
    EXPECT_EQ(FormatFixed(120.0, 2, "."), "120.00");
    EXPECT_EQ(FormatFixed(0.004, 2, "."), "0.00");
    EXPECT_EQ(FormatFixed(1e7 / 3, 2, "\u066b"), "3333333\u066b33");
    EXPECT_EQ(FormatFixed(118.66, 1, "."), "118.7");
    EXPECT_EQ(FormatFixed(0.04, 1, ","), "0,0");
}

TEST(FormatFixed, PadsToTheMinimumWidth) {
    // IEEE division by zero gives infinity, whose three letters need two spaces to reach width 5.
    EXPECT_EQ(FormatFixed(1.0 / 0.0, 2, ".", 5), "  inf");
    EXPECT_EQ(FormatFixed(1.5, 1, ".", 3), "1.5");
}

} // namespace

} // namespace pulmetra
