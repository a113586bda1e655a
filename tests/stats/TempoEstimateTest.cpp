// SPDX-License-Identifier: GPL-3.0-or-later
#include "stats/TempoEstimate.h"

#include "stats/StudentTQuantile.h"
#include "stats/TapAnalysis.h"

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

namespace pulmetra {

namespace {

constexpr std::int64_t kStart = 13'400'000'000'000; // a plausible 21st-century stamp

std::vector<std::int64_t> TicksAt(const std::vector<std::int64_t>& offsets) {
    std::vector<std::int64_t> times;
    times.reserve(offsets.size());
    for (const std::int64_t offset : offsets) {
        times.push_back(kStart + offset);
    }
    return times;
}

TEST(StudentTQuantileTest, MatchesReferenceQuantiles) {
    // 0.975 quantiles from the regularized incomplete beta function, to 15
    // digits; 200 and 201 straddle the change of method.
    const struct {
        std::int64_t degrees;
        double quantile;
    } cases[] = {
        {1, 12.7062047361747},   {2, 4.30265272974946},    {3, 3.18244630528371},
        {4, 2.77644510519779},   {5, 2.57058183563632},    {10, 2.22813885198627},
        {30, 2.04227245630124},  {100, 1.98397151852355},  {200, 1.97189622363391},
        {201, 1.97183650677986}, {1000, 1.96233908082641}, {1'000'000, 1.95996635681411},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(StudentTQuantile975(c.degrees), c.quantile, 1e-11) << c.degrees;
    }
}

// Worked by hand over index x = 0 .. n-1 and time y since the first tick:
// slope b = Sxy / Sxx, s^2 = SSE / (n - 2), SE(b) = sqrt(s^2 / Sxx),
// half-width = t(n - 2) * SE(b) * 60000 / b^2.
TEST(TempoEstimateTest, SeriesWorkedByHand) {
    const struct {
        const char* name;
        std::vector<std::int64_t> offsets;
        double bpm;
        double halfWidth;
    } cases[] = {
        // b = 500 and every tick on the line.
        {"even", {0, 500, 1000}, 120.0, 0.0},
        // Sxx = 2, Sxy = 1100, b = 550; residuals 16.67, -33.33, 16.67,
        // SSE = 1666.67, SE = 28.868; t(1) = 12.7062.
        {"three uneven", {0, 500, 1100}, 109.0909, 72.7530},
        // Sxx = 5, Sxy = 2950, b = 590; residuals 10, 20, -70, 40,
        // SSE = 7000, SE = sqrt(700) = 26.458; t(2) = 4.30265.
        {"four uneven", {0, 600, 1100, 1800}, 101.6949, 19.6215},
        // Sxx = 10, Sxy = 5900, b = 590; residuals 0, 10, -30, 30, -10,
        // SSE = 2000, SE = 8.1650; t(3) = 3.18245.
        {"five uneven", {0, 600, 1150, 1800, 2350}, 101.6949, 4.4788},
        // b = 0.5 ms: a tempo, if an absurd one, with an interval to match.
        {"within two ms", {0, 0, 1}, 120000.0, 880311.687},
    };
    for (const auto& c : cases) {
        const auto estimate = EstimateTempo(TicksAt(c.offsets));
        ASSERT_TRUE(estimate) << c.name;
        EXPECT_NEAR(estimate->bpm, c.bpm, 5e-4) << c.name;
        EXPECT_NEAR(estimate->halfWidthBpm, c.halfWidth, 5e-4) << c.name;
    }
}

TEST(TempoEstimateTest, NoneWithTooFewTicksOrWithoutAPositiveSlope) {
    const struct {
        const char* name;
        std::vector<std::int64_t> offsets;
    } cases[] = {
        {"no tick", {}},
        {"one tick", {0}},
        {"two ticks", {0, 500}},
        {"all in one ms", {0, 0, 0}},
        {"clock set back", {1000, 500, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(EstimateTempo(TicksAt(c.offsets))) << c.name;
    }
}

// Residuals straight from the fitted line, in long double: the reference
// the constant-time fit must match however long the sample.
TempoEstimate TwoPassEstimate(const std::vector<std::int64_t>& offsets) {
    const auto n = static_cast<long double>(offsets.size());
    long double meanTime = 0.0L;
    for (const std::int64_t offset : offsets) {
        meanTime += static_cast<long double>(offset) / n;
    }
    const long double meanIndex = (n - 1.0L) / 2.0L;
    long double indexSquares = 0.0L;
    long double products = 0.0L;
    for (std::size_t i = 0; i < offsets.size(); ++i) {
        const long double dx = static_cast<long double>(i) - meanIndex;
        indexSquares += dx * dx;
        products += dx * (static_cast<long double>(offsets[i]) - meanTime);
    }
    const long double slope = products / indexSquares;
    long double residualSquares = 0.0L;
    for (std::size_t i = 0; i < offsets.size(); ++i) {
        const long double residual = static_cast<long double>(offsets[i]) - meanTime -
                                     slope * (static_cast<long double>(i) - meanIndex);
        residualSquares += residual * residual;
    }
    const long double slopeError = std::sqrt(residualSquares / (n - 2.0L) / indexSquares);
    const auto degrees = static_cast<std::int64_t>(offsets.size() - 2);
    return {static_cast<double>(60000.0L / slope),
            static_cast<double>(StudentTQuantile975(degrees) * slopeError * 60000.0L /
                                (slope * slope))};
}

TEST(TempoEstimateTest, DayLongSampleKeepsItsSmallScatter) {
    // 100,000 ticks 864 ms apart fill the 24 hours, each a ms or two off:
    // sums of squares cancel away such a scatter against the trend.
    std::vector<std::int64_t> offsets;
    std::uint32_t random = 12345;
    for (std::int64_t i = 0; i < 100'000; ++i) {
        random = random * 1664525u + 1013904223u;
        offsets.push_back(i * 864 + static_cast<std::int64_t>(random >> 30) - 1);
    }
    const TempoEstimate reference = TwoPassEstimate(offsets);
    const auto estimate = EstimateTempo(TicksAt(offsets));
    ASSERT_TRUE(estimate);
    EXPECT_NEAR(estimate->bpm, reference.bpm, reference.bpm * 1e-12);
    EXPECT_NEAR(estimate->halfWidthBpm, reference.halfWidthBpm, reference.halfWidthBpm * 1e-6);
}

// The grid a tempo output continues is the one the chart draws: the
// constant-time fit must find the same line as the whole-sample fit.
TEST(TempoEstimateTest, GridIsTheChartsLeastSquaresLine) {
    const struct {
        const char* name;
        std::vector<std::int64_t> offsets;
    } kCases[] = {
        {"two ticks", {0, 500}},
        {"even", {0, 500, 1000, 1500}},
        {"uneven", {0, 600, 1150, 1800, 2350}},
        {"late first tick", {0, 430, 910, 1400, 1890, 2380}},
    };
    for (const auto& item : kCases) {
        SCOPED_TRACE(item.name);
        const std::vector<std::int64_t> times = TicksAt(item.offsets);
        TempoFit fit;
        for (const std::int64_t time : times) {
            fit.Add(time);
        }
        const std::optional<FittedGrid> grid = fit.Grid();
        ASSERT_TRUE(grid);
        const TapAnalysis chart = AnalyseTaps(times);
        EXPECT_NEAR(static_cast<double>(fit.FirstTime()) + grid->startMs, chart.gridStartMs, 1e-6);
        EXPECT_NEAR(grid->stepMs, chart.gridStepMs, 1e-9);
    }
    TempoFit single;
    single.Add(kStart);
    EXPECT_FALSE(single.Grid());
}

} // namespace

} // namespace pulmetra
