// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace pulmetra {

// A live tempo: the least-squares slope of tick time against tick index, as
// beats per minute, with the half-width of its 95 % confidence interval.
struct TempoEstimate {
    double bpm = 0.0;
    double halfWidthBpm = 0.0;
};

// An even grid of beats fitted to ticks, from the first tick's time.
struct FittedGrid {
    double startMs = 0.0;
    double stepMs = 0.0;
};

// The least-squares fit of one sample's ticks, updated in constant time per
// tick so that a long sample costs no more per tap than a short one.
class TempoFit {
public:
    // Fewer ticks leave no spread to measure.
    static constexpr std::size_t kFewestTicks = 3;

    void Reset();
    // The next tick of the sample, in the order taken.
    void Add(std::int64_t time);

    std::size_t Count() const { return FCount; }

    // None with fewer than kFewestTicks ticks, and when the slope is not
    // positive (ticks within one ms, or a clock set back): no tempo follows.
    std::optional<TempoEstimate> Estimate() const;
    // The fitted line itself, from two ticks on: tick i is expected at
    // FirstTime() + startMs + i × stepMs. None with fewer ticks.
    std::optional<FittedGrid> Grid() const;
    std::int64_t FirstTime() const { return FFirstTime; }

private:
    std::int64_t FFirstTime = 0;
    std::size_t FCount = 0;
    // The triangular factor and rotated right-hand side of the problem
    // intercept + slope * index = time since the first tick, updated by Givens
    // rotations. Sums of squares would lose the residuals to cancellation once
    // the trend dwarfs the scatter, as it does over a long sample.
    double FR11 = 0.0;
    double FR12 = 0.0;
    double FR22 = 0.0;
    double FRotatedTime1 = 0.0;
    double FRotatedTime2 = 0.0;
    double FResidualSquares = 0.0;
};

// The fit of a whole sample at once.
std::optional<TempoEstimate> EstimateTempo(std::span<const std::int64_t> times);

} // namespace pulmetra
