// SPDX-License-Identifier: GPL-3.0-or-later
#include "stats/TapAnalysis.h"

#include "stats/TempoEstimate.h"

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace pulmetra {

namespace {

constexpr TapFlag o = TapFlag::None;
constexpr TapFlag D = TapFlag::Doubled;
constexpr TapFlag M = TapFlag::Missed;

struct AnalysisCase {
    const char* name;
    std::vector<std::int64_t> times;
    std::vector<std::int64_t> intervals;
    std::vector<double> deviations;
    double tact;
    std::optional<double> cv;
    std::optional<double> drift;
    std::vector<TapFlag> flags;
};

class TapAnalysisTest : public testing::TestWithParam<AnalysisCase> {};

void ExpectNear(const std::optional<double>& actual, const std::optional<double>& expected,
                const char* what) {
    ASSERT_EQ(actual.has_value(), expected.has_value()) << what;
    if (expected) {
        EXPECT_NEAR(*actual, *expected, 1e-6 * (1.0 + std::abs(*expected))) << what;
    }
}

TEST_P(TapAnalysisTest, Analyses) {
    const AnalysisCase& c = GetParam();
    const TapAnalysis analysis = AnalyseTaps(c.times);
    EXPECT_EQ(analysis.times, c.times);
    EXPECT_EQ(analysis.intervals, c.intervals);
    ASSERT_EQ(analysis.deviationsMs.size(), c.deviations.size());
    for (std::size_t i = 0; i < c.deviations.size(); ++i) {
        EXPECT_NEAR(analysis.deviationsMs[i], c.deviations[i], 1e-6) << "tap " << i;
    }
    EXPECT_NEAR(analysis.tactMs, c.tact, 1e-9);
    ExpectNear(analysis.coefficientOfVariation, c.cv, "cv");
    ExpectNear(analysis.driftBpmPerMinute, c.drift, "drift");
    EXPECT_EQ(analysis.flags, c.flags);
}

constexpr std::int64_t kEpoch = 13'400'000'000'000;

INSTANTIATE_TEST_SUITE_P(
    Samples, TapAnalysisTest,
    testing::Values(
        AnalysisCase{"NoTaps", {}, {}, {}, 0.0, {}, {}, {}},
        AnalysisCase{"SingleTap", {kEpoch}, {}, {0.0}, 0.0, {}, {}, {o}},
        AnalysisCase{"TwoTapsFitExactly", {0, 700}, {700}, {0.0, 0.0}, 700.0, {}, {}, {o, o}},
        // Fit: start 0, step 590. Intervals' sd is sqrt(6875 / 3); their slope
        // against end time is -11250 / 1742500 ms per ms.
        AnalysisCase{"WorkedExample",
                     {0, 600, 1150, 1800, 2350},
                     {600, 550, 650, 550},
                     {0.0, 10.0, -30.0, 30.0, -10.0},
                     587.5,
                     0.0814834,
                     60'000.0 * 60'000.0 * 11'250.0 / 1'742'500.0 / (587.5 * 587.5),
                     {o, o, o, o, o}},
        AnalysisCase{"EvenAtALateEpoch",
                     {kEpoch, kEpoch + 500, kEpoch + 1000, kEpoch + 1500},
                     {500, 500, 500},
                     {0.0, 0.0, 0.0, 0.0},
                     500.0,
                     0.0,
                     0.0,
                     {o, o, o, o}},
        // Fit: start -50, step 600. Intervals 500, 600, 700 ending at 500,
        // 1100 and 1800 ms: slope 130000 / (2540000 / 3) ms per ms.
        AnalysisCase{"SlowingDownDriftsNegative",
                     {0, 500, 1100, 1800},
                     {500, 600, 700},
                     {50.0, -50.0, -50.0, 50.0},
                     600.0,
                     100.0 / 600.0,
                     -60'000.0 * 60'000.0 * (390'000.0 / 2'540'000.0) / (600.0 * 600.0),
                     {o, o, o, o}},
        // All at one ms: no tempo, nothing to divide by.
        AnalysisCase{"AllAtOneMs", {7, 7, 7}, {0, 0}, {0.0, 0.0, 0.0}, 0.0, {}, {}, {o, o, o}}),
    [](const testing::TestParamInfo<AnalysisCase>& info) { return info.param.name; });

struct FlagCase {
    const char* name;
    std::vector<std::int64_t> times;
    std::vector<TapFlag> flags;
};

class TapFlagTest : public testing::TestWithParam<FlagCase> {};

TEST_P(TapFlagTest, FlagsAgainstTheMedian) {
    EXPECT_EQ(AnalyseTaps(GetParam().times).flags, GetParam().flags);
}

INSTANTIATE_TEST_SUITE_P(
    Samples, TapFlagTest,
    testing::Values(
        // Median 500: 100 is under half of it, 1000 over 1.5 times it.
        FlagCase{"DoubledAndMissed",
                 {0, 500, 1000, 1100, 1500, 2000, 3000, 3500},
                 {o, o, o, D, o, o, M, o}},
        // Exactly half and exactly 1.5 times the median are neither.
        FlagCase{"LimitsAreStrict", {0, 500, 1000, 1250, 1750, 2500}, {o, o, o, o, o, o}},
        // An even count of intervals takes the mean of the middle two: 450.
        // 200 is under 225, 700 over 675.
        FlagCase{"EvenCountMedian", {0, 400, 900, 1100, 1800}, {o, o, o, D, M}},
        // Two taps at one ms under a steady beat: the second is doubled.
        FlagCase{"SameMs", {0, 500, 500, 1000, 1500}, {o, o, D, o, o}}),
    [](const testing::TestParamInfo<FlagCase>& info) { return info.param.name; });

TEST(TapAnalysis, GridIsTheLiveEstimatesFit) {
    // An uneven, drifting day-long sample at a late epoch: the fitted step
    // must be the slope the live estimate finds, and the deviations must
    // sum to zero as least-squares residuals do.
    std::vector<std::int64_t> times;
    std::int64_t time = kEpoch;
    for (int i = 0; i < 20'000; ++i) {
        times.push_back(time);
        time += 4'000 + (i * 7919) % 97 + i / 50;
    }
    const TapAnalysis analysis = AnalyseTaps(times);
    const auto estimate = EstimateTempo(times);
    ASSERT_TRUE(estimate);
    EXPECT_NEAR(60'000.0 / analysis.gridStepMs, estimate->bpm, 1e-9 * estimate->bpm);
    double sum = 0.0;
    for (const double deviation : analysis.deviationsMs) {
        sum += deviation;
    }
    EXPECT_NEAR(sum / static_cast<double>(times.size()), 0.0, 1e-6);
    EXPECT_NEAR(analysis.gridStartMs + analysis.deviationsMs.front(),
                static_cast<double>(times.front()), 1e-3);
    // Intervals lengthen: the tempo falls.
    ASSERT_TRUE(analysis.driftBpmPerMinute);
    EXPECT_LT(*analysis.driftBpmPerMinute, 0.0);
}

} // namespace

} // namespace pulmetra

namespace pulmetra {
namespace {

// Printed as "-0" in the per-tap CSV before: an even sample has no drift.
TEST(TapAnalysis, AnEvenSampleDriftsByAPlainZero) {
    const std::vector<std::int64_t> even{200, 700, 1'200, 1'700};
    const TapAnalysis analysis = AnalyseTaps(even);
    ASSERT_TRUE(analysis.driftBpmPerMinute);
    EXPECT_EQ(*analysis.driftBpmPerMinute, 0.0);
    EXPECT_FALSE(std::signbit(*analysis.driftBpmPerMinute));
}

} // namespace
} // namespace pulmetra
