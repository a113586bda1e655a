// SPDX-License-Identifier: GPL-3.0-or-later
#include "stats/CheckedDifference.h"

#include "stats/TimeDifference.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <optional>

namespace pulmetra {

namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

// One subtraction a - b with the results of both functions. Where checked has a value, saturated
// equals it; where it is empty, saturated is the limit on the side the true difference lies.
struct DifferenceCase {
    // Becomes part of the test's name, so it must be unique among the cases and use only letters,
    // digits and underscores.
    const char* name;
    std::int64_t a;
    std::int64_t b;
    std::optional<std::int64_t> checked;
    std::int64_t saturated;
};

class DifferenceTest : public testing::TestWithParam<DifferenceCase> {};

// Both functions get the same operands, so a disagreement between them about where overflow begins
// shows up in a single case.
TEST_P(DifferenceTest, FitsOrSaysSoAndSaturatesTowardsTheOverflow) {
    const DifferenceCase& c = GetParam();
    EXPECT_EQ(CheckedDifference(c.a, c.b), c.checked);
    EXPECT_EQ(SaturatingDifference(c.a, c.b), c.saturated);
}

// The cases come in pairs one step apart at each limit: -1 - kMin is exactly kMax, but 0 - kMin is
// 2^63, one too many; -1 - kMax is exactly kMin, but -2 - kMax is one too low.
INSTANTIATE_TEST_SUITE_P(
    EdgeCases, DifferenceTest,
    testing::Values(DifferenceCase{"Small", 1'100, 500, 600, 600},
                    DifferenceCase{"Negative", 500, 1'100, -600, -600},
                    DifferenceCase{"Zero", 0, 0, 0, 0},
                    DifferenceCase{"MaxMinusZero", kMax, 0, kMax, kMax},
                    DifferenceCase{"MinMinusZero", kMin, 0, kMin, kMin},
                    DifferenceCase{"MaxMinusMax", kMax, kMax, 0, 0},
                    DifferenceCase{"MinMinusMin", kMin, kMin, 0, 0},
                    DifferenceCase{"MinusMinusOneReachesMax", kMax - 1, -1, kMax, kMax},
                    DifferenceCase{"MinusMinusOnePassesMax", kMax, -1, std::nullopt, kMax},
                    DifferenceCase{"MinusOneReachesMin", kMin + 1, 1, kMin, kMin},
                    DifferenceCase{"MinusOnePassesMin", kMin, 1, std::nullopt, kMin},
                    // -kMin is one more than kMax.
                    DifferenceCase{"ZeroMinusMin", 0, kMin, std::nullopt, kMax},
                    DifferenceCase{"MinusOneMinusMin", -1, kMin, kMax, kMax},
                    DifferenceCase{"MaxMinusMin", kMax, kMin, std::nullopt, kMax},
                    DifferenceCase{"MinMinusMax", kMin, kMax, std::nullopt, kMin},
                    DifferenceCase{"MinusOneMinusMax", -1, kMax, kMin, kMin},
                    DifferenceCase{"MinusTwoMinusMax", -2, kMax, std::nullopt, kMin},
                    DifferenceCase{"ZeroMinusMax", 0, kMax, -kMax, -kMax}),
    [](const testing::TestParamInfo<DifferenceCase>& info) { return info.param.name; });

// Every pair of values around the limits and zero, against the compiler's
// own overflow check.
TEST(CheckedDifference, AgreesWithTheCompilerAroundEveryLimit) {
    // Eleven values give 121 ordered pairs, so each value is also subtracted from itself and each
    // pair is tried both ways round.
    const std::int64_t values[] = {kMin, kMin + 1, kMin + 2, -2,       -1,  0,
                                   1,    2,        kMax - 2, kMax - 1, kMax};
    for (const std::int64_t a : values) {
        for (const std::int64_t b : values) {
            std::int64_t difference = 0;
            // Returns true on overflow and then leaves the wrapped result in difference, which is
            // why that value is used only when overflows is false.
            const bool overflows = __builtin_sub_overflow(a, b, &difference);
            EXPECT_EQ(CheckedDifference(a, b),
                      overflows ? std::nullopt : std::optional<std::int64_t>(difference))
                << a << " - " << b;
        }
    }
}

// A signed overflow is not allowed in a constant expression, so this would not compile if the
// function did the overflowing signed subtraction first and checked afterwards.
static_assert(CheckedDifference(kMin, 1) == std::nullopt, "usable in constant expressions");

} // namespace

} // namespace pulmetra
