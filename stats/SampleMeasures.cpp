// SPDX-License-Identifier: GPL-3.0-or-later
#include "stats/SampleMeasures.h"

#include <algorithm>
#include <limits>

namespace pulmetra {

// Turns the sums that MeasureSample gathers into the figures of a report. Deviations and tact are
// first rounded to whole milliseconds, and the percentages are then taken from those rounded
// values, so they match the figures beside them, while bpm comes from the unrounded length.
std::int32_t RoundHalfEvenToInt32(double value) {
    const double below = std::floor(value);
    const double fraction = value - below;
    double rounded = below;
    // At exactly one half an even floor stands: 2.5 gives 2, 3.5 gives 4, and -2.5, whose floor is
    // -3, gives -2.
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(below, 2.0) != 0.0)) {
        rounded = below + 1.0;
    }
    constexpr double kMin = std::numeric_limits<std::int32_t>::min();
    constexpr double kMax = std::numeric_limits<std::int32_t>::max();
    // NaN would pass through clamp, and converting it to an integer is undefined.
    if (std::isnan(rounded)) {
        return 0;
    }
    return static_cast<std::int32_t>(std::clamp(rounded, kMin, kMax));
}

std::optional<std::int64_t> DeviationPercentage(std::int32_t deviationMs, std::int32_t tactMs) {
    if (tactMs == 0) {
        return std::nullopt;
    }
    // Widened before the multiplication; -7 ms of 500 ms is -700 / 500, which gives -1.
    return std::int64_t{deviationMs} * 100 / tactMs;
}

namespace detail {

SampleMeasures MeasuresFromSums(std::int64_t lengthMs, std::size_t tickCount, double tact,
                                double sumSquares, double sumMagnitudes, double sumSigned) {
    // Needs at least two ticks and a positive length, which MeasureSample checks; both end up as
    // divisors.
    const auto intervals = static_cast<double>(tickCount - 1);
    SampleMeasures measures;
    measures.lengthMs = lengthMs;
    measures.tickCount = tickCount;
    measures.bpm = intervals * 60'000.0 / static_cast<double>(lengthMs);
    measures.tactMs = RoundHalfEvenToInt32(tact);
    // The root is divided, not the sum: deviations of 30, 40 and 0 over three intervals give 50 /
    // 3, rounded to 17.
    measures.squareDeviationMs = RoundHalfEvenToInt32(std::sqrt(sumSquares) / intervals);
    measures.linearDeviationMs = RoundHalfEvenToInt32(sumMagnitudes / intervals);
    measures.absoluteDeviationMs = RoundHalfEvenToInt32(sumSigned / intervals);
    measures.squarePercent = DeviationPercentage(measures.squareDeviationMs, measures.tactMs);
    measures.linearPercent = DeviationPercentage(measures.linearDeviationMs, measures.tactMs);
    measures.absolutePercent = DeviationPercentage(measures.absoluteDeviationMs, measures.tactMs);
    return measures;
}

} // namespace detail

} // namespace pulmetra
