// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace pulmetra {

// How a tap's interval (from the tap before it) compares with the sample's
// median interval.
enum class TapFlag : std::uint8_t {
    None,
    Doubled, // under half the median: an extra tap inside a beat
    Missed,  // over 1.5 times the median: a beat left out
};

// A finished sample tap by tap, beyond what its report states: where each
// tap fell against the even grid fitted through all of them, and how the
// intervals spread and drift.
struct TapAnalysis {
    std::vector<std::int64_t> times; // as taken
    // intervals[i] is the time from tap i to tap i + 1; one fewer than taps.
    std::vector<std::int64_t> intervals;
    // The least-squares grid: tap i is expected at gridStartMs + i × gridStepMs
    // (both absolute, in ms, as the times are).
    double gridStartMs = 0.0;
    double gridStepMs = 0.0;
    // Tap minus its place on the grid; 0 for every tap of fewer than two.
    std::vector<double> deviationsMs;
    // The beat length the report states: the mean interval, unrounded.
    double tactMs = 0.0;
    // Standard deviation (n − 1) of the intervals over their mean; none
    // for fewer than two intervals or a zero mean.
    std::optional<double> coefficientOfVariation;
    // How fast the tempo changed: the least-squares slope of the intervals
    // against the time they end, taken as BPM per minute at the tact; none
    // for fewer than two intervals, a zero tact or all at one ms. Positive
    // when speeding up.
    std::optional<double> driftBpmPerMinute;
    // One per tap; the first is always None.
    std::vector<TapFlag> flags;
    double medianIntervalMs = 0.0;
};

// Analyses one sample's taps in the order taken. Exact for spans up to the
// engine's day limit and for any count of taps memory holds.
TapAnalysis AnalyseTaps(std::span<const std::int64_t> times);

} // namespace pulmetra
