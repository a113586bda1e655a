// SPDX-License-Identifier: GPL-3.0-or-later
#include "stats/SampleMeasures.h"

#include <gtest/gtest.h>
#include <limits>

namespace pulmetra {

namespace {

TEST(RoundHalfEvenToInt32, GoesToNearestAndHalvesToEven) {
    // The halves are exact in binary, so they are true ties: 587.5 goes up to 588 and 500.5 down
    // to 500. 2.4999 and 2.5001 show that only an exact tie looks at evenness.
    const std::pair<double, std::int32_t> cases[] = {
        {2.5, 2},     {587.5, 588}, {-2.5, -2},  {0.5, 0},  {1.5, 2},    {-1.5, -2},
        {500.5, 500}, {2.4999, 2},  {2.5001, 3}, {-0.4, 0}, {-6.25, -6}, {11.69, 12},
    };
    for (const auto& [value, rounded] : cases) {
        EXPECT_EQ(RoundHalfEvenToInt32(value), rounded) << value;
    }
}

TEST(RoundHalfEvenToInt32, SaturatesOutsideTheRange) {
    // Converting a double beyond the target's range to an integer is undefined in C++, so the
    // limit has to be applied before the conversion.
    EXPECT_EQ(RoundHalfEvenToInt32(1e12), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(RoundHalfEvenToInt32(-1e12), std::numeric_limits<std::int32_t>::min());
}

TEST(DeviationPercentage, TruncatesTowardZero) {
    // 7 × 100 / 500 is 1.4 and gives 1.
    EXPECT_EQ(DeviationPercentage(7, 500), 1);
    EXPECT_EQ(DeviationPercentage(-7, 500), -1);
    EXPECT_EQ(DeviationPercentage(12, 588), 2);
    EXPECT_EQ(DeviationPercentage(4, 500), 0);
    // -0.8 becomes 0; rounding down would give -1.
    EXPECT_EQ(DeviationPercentage(-4, 500), 0);
}

TEST(DeviationPercentage, NeedsNoMoreThanItsInputsCanHold) {
    // A day-long, very uneven sample: deviation × 100 leaves the 32-bit range.
    EXPECT_EQ(DeviationPercentage(43'200'000, 1), 4'320'000'000);
    // Widened before the negation, because the lowest 32-bit value has no positive counterpart in
    // 32 bits. The result is 214,748,364,800.
    EXPECT_EQ(DeviationPercentage(std::numeric_limits<std::int32_t>::min(), -1),
              -std::int64_t{std::numeric_limits<std::int32_t>::min()} * 100);
    // A zero base has no percentage, so the result is empty.
    EXPECT_EQ(DeviationPercentage(3, 0), std::nullopt);
}

} // namespace

} // namespace pulmetra
