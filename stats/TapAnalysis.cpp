// SPDX-License-Identifier: GPL-3.0-or-later
#include "stats/TapAnalysis.h"

#include "stats/TimeDifference.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace pulmetra {

namespace {

// Builds the analysis in stages, returning early once there are too few taps for the next one, so
// fields not reached keep their defaults. Intervals and tact come first, then the grid with its
// deviations, then the median and the flags judged by it, and last the spread and drift. FitLine
// serves twice: tap time against tap index gives the grid, and interval against elapsed minutes
// gives the drift.
constexpr double kMsPerMinute = 60'000.0;

// Takes a copy because nth_element reorders it, and needs at least one value. Afterwards nothing
// before the middle is larger than it, so for an even count the lower middle is the maximum of
// that front part: 500, 300, 400, 900 gives 500 and 400, hence 450.
double Median(std::vector<std::int64_t> values) {
    const std::size_t middle = values.size() / 2;
    std::ranges::nth_element(values, values.begin() + static_cast<std::ptrdiff_t>(middle));
    const auto upper = static_cast<double>(values[middle]);
    if (values.size() % 2 != 0) {
        return upper;
    }
    const auto lower = static_cast<double>(
        *std::max_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle)));
    return (lower + upper) / 2.0;
}

// Least-squares line through (x, y), from centred sums so that a long sample
// does not lose its scatter to cancellation against its trend.
struct Line {
    double intercept = 0.0; // at x = 0
    double slope = 0.0;
};

// Calls xAt and yAt twice for each index, once for the means and once for the centred sums, so
// both must give the same answer each time.
template <class X, class Y> std::optional<Line> FitLine(std::size_t count, X xAt, Y yAt) {
    double meanX = 0.0;
    double meanY = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        meanX += xAt(i);
        meanY += yAt(i);
    }
    meanX /= static_cast<double>(count);
    meanY /= static_cast<double>(count);
    double sxx = 0.0;
    double sxy = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        const double dx = xAt(i) - meanX;
        sxx += dx * dx;
        sxy += dx * (yAt(i) - meanY);
    }
    // With every x equal no slope exists. The negated test also turns away NaN.
    if (!(sxx > 0.0)) {
        return std::nullopt;
    }
    const double slope = sxy / sxx;
    // The fitted line passes through the point of means; this follows it back to x = 0.
    return Line{meanY - slope * meanX, slope};
}

} // namespace

TapAnalysis AnalyseTaps(std::span<const std::int64_t> times) {
    TapAnalysis analysis;
    analysis.times.assign(times.begin(), times.end());
    const std::size_t count = times.size();
    // Sized before any early return, so both lists hold one entry per tap even for a single tap.
    analysis.deviationsMs.assign(count, 0.0);
    analysis.flags.assign(count, TapFlag::None);
    if (count == 0) {
        return analysis;
    }
    const std::int64_t first = times.front();
    // Offsets from the first tap keep the sums small whatever the epoch.
    const auto since = [&](std::size_t i) {
        return static_cast<double>(SaturatingDifference(times[i], first));
    };
    analysis.gridStartMs = static_cast<double>(first);
    if (count < 2) {
        return analysis;
    }

    analysis.intervals.reserve(count - 1);
    for (std::size_t i = 1; i < count; ++i) {
        analysis.intervals.push_back(SaturatingDifference(times[i], times[i - 1]));
    }
    const auto intervalCount = static_cast<double>(count - 1);
    // Depends on the two end taps alone, unlike the grid step: taps at 0, 500, 1000 and 1800 give
    // a tact of 600 but a fitted step of 590.
    analysis.tactMs = since(count - 1) / intervalCount;

    if (const auto grid = FitLine(
            count, [](std::size_t i) { return static_cast<double>(i); }, since)) {
        analysis.gridStartMs = static_cast<double>(first) + grid->intercept;
        analysis.gridStepMs = grid->slope;
        for (std::size_t i = 0; i < count; ++i) {
            analysis.deviationsMs[i] =
                since(i) - (grid->intercept + grid->slope * static_cast<double>(i));
        }
    }

    analysis.medianIntervalMs = Median(analysis.intervals);
    for (std::size_t i = 1; i < count; ++i) {
        const auto interval = static_cast<double>(analysis.intervals[i - 1]);
        // The flag goes on the tap that ends the interval. With a median of 500, below 250 is
        // Doubled and above 750 is Missed; exactly 250 or 750 stays None.
        if (interval < analysis.medianIntervalMs / 2.0) {
            analysis.flags[i] = TapFlag::Doubled;
        } else if (interval > analysis.medianIntervalMs * 1.5) {
            analysis.flags[i] = TapFlag::Missed;
        }
    }

    // The spread divides by the interval count less one and by the tact, so it needs two intervals
    // and a tact above zero.
    if (count < 3 || !(analysis.tactMs > 0.0)) {
        return analysis;
    }
    double squares = 0.0;
    for (const std::int64_t interval : analysis.intervals) {
        const double difference = static_cast<double>(interval) - analysis.tactMs;
        squares += difference * difference;
    }
    analysis.coefficientOfVariation = std::sqrt(squares / (intervalCount - 1.0)) / analysis.tactMs;

    // Interval k ends at tap k + 1; time in minutes so that the slope reads
    // as ms per beat per minute.
    if (const auto trend = FitLine(
            count - 1, [&](std::size_t k) { return since(k + 1) / kMsPerMinute; },
            [&](std::size_t k) { return static_cast<double>(analysis.intervals[k]); })) {
        // d(60000 / interval) = -60000 / interval² d(interval); from 0.0, so
        // that no drift is 0, not -0.
        analysis.driftBpmPerMinute =
            0.0 - kMsPerMinute * trend->slope / (analysis.tactMs * analysis.tactMs);
    }
    // Spread can be set while drift is none: taps at 0, 500 and 500 have a tact of 250, but both
    // intervals end at the same moment.
    return analysis;
}

} // namespace pulmetra
