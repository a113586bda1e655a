// SPDX-License-Identifier: GPL-3.0-or-later
#include "stats/TempoEstimate.h"

#include "stats/StudentTQuantile.h"
#include "stats/TimeDifference.h"

#include <cmath>

namespace pulmetra {

namespace {

// Fits a straight line of tick time against tick index by least squares, one tick at a time and
// without storing the ticks. Add rotates each new row into a small triangular system and collects
// what the line cannot explain in FResidualSquares. Estimate and Grid only solve that system, so
// they can be called between ticks without disturbing the fit.
constexpr double kMsPerMinute = 60'000.0;

struct Rotation {
    double cosine;
    double sine;
};

// The rotation that folds below into pivot, leaving zero in its place; none
// when both are zero.
std::optional<Rotation> FoldInto(double& pivot, double below) {
    const double radius = std::hypot(pivot, below);
    if (radius == 0.0) {
        return std::nullopt;
    }
    // The radius is not zero here, so both divisions are defined.
    const Rotation rotation{pivot / radius, below / radius};
    pivot = radius;
    return rotation;
}

void Rotate(const Rotation& rotation, double& upper, double& lower) {
    // Held in a temporary because the next line still needs the old upper value.
    const double rotatedUpper = rotation.cosine * upper + rotation.sine * lower;
    lower = rotation.cosine * lower - rotation.sine * upper;
    upper = rotatedUpper;
}

} // namespace

void TempoFit::Reset() {
    *this = TempoFit{};
}

void TempoFit::Add(std::int64_t time) {
    if (FCount == 0) {
        FFirstTime = time;
    }
    // The new row: 1 (intercept), index (slope), time since the first tick.
    auto index = static_cast<double>(FCount);
    auto sinceFirst = static_cast<double>(SaturatingDifference(time, FFirstTime));
    if (const auto rotation = FoldInto(FR11, 1.0)) {
        Rotate(*rotation, FR12, index);
        Rotate(*rotation, FRotatedTime1, sinceFirst);
    }
    // On the first tick the index is 0 and nothing is folded in. After ticks at 0 and 500 ms, FR22
    // is 1/√2 and FRotatedTime2 is 500/√2, a slope of 500 ms or 120 BPM.
    if (const auto rotation = FoldInto(FR22, index)) {
        Rotate(*rotation, FRotatedTime2, sinceFirst);
    }
    // What is left of the row lies outside the span of the model.
    FResidualSquares += sinceFirst * sinceFirst;
    ++FCount;
}

std::optional<TempoEstimate> TempoFit::Estimate() const {
    if (FCount < kFewestTicks) {
        return std::nullopt;
    }
    const double slope = FRotatedTime2 / FR22; // ms per tick
    const double bpm = kMsPerMinute / slope;
    // Written as a negated comparison so that a NaN slope is rejected too.
    if (!(slope > 0.0) || !std::isfinite(bpm)) {
        return std::nullopt;
    }
    // The intercept and the slope each use up one degree of freedom.
    const auto degrees = static_cast<std::int64_t>(FCount - 2);
    const double slopeError = std::sqrt(FResidualSquares / static_cast<double>(degrees)) / FR22;
    // d(bpm)/d(slope) = -60000 / slope^2
    const double halfWidth =
        StudentTQuantile975(degrees) * slopeError * kMsPerMinute / (slope * slope);
    if (!std::isfinite(halfWidth)) {
        return std::nullopt;
    }
    return TempoEstimate{bpm, halfWidth};
}

std::optional<FittedGrid> TempoFit::Grid() const {
    if (FCount < 2 || FR22 == 0.0 || FR11 == 0.0) {
        return std::nullopt;
    }
    const double slope = FRotatedTime2 / FR22;
    // Back substitution from the first row, FR11 × start + FR12 × slope = FRotatedTime1. The start
    // is relative to the first tick, not to the clock.
    return FittedGrid{(FRotatedTime1 - FR12 * slope) / FR11, slope};
}

std::optional<TempoEstimate> EstimateTempo(std::span<const std::int64_t> times) {
    TempoFit fit;
    for (const std::int64_t time : times) {
        fit.Add(time);
    }
    return fit.Estimate();
}

} // namespace pulmetra
