// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "outputs/TempoMeasures.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pulmetra {

// The tempos the JACK outputs take: slower is no beat to follow, and faster
// puts a MIDI clock byte every few frames.
inline constexpr double kJackOutputMinBpm = 20.0;
inline constexpr double kJackOutputMaxBpm = 999.0;

// A sample's grid as the process callback takes it: beat `beat` at beatUs
// on the local clock, and a beat at the report's BPM from there on.
struct TempoPlan {
    std::int64_t beatUs = 0;
    std::int64_t beat = 0;
    double bpm = 0.0;

    friend bool operator==(const TempoPlan&, const TempoPlan&) = default;
};

// The plan that goes on from where the taps left off, with the beats
// numbered from the first tap; none for a single stroke or a tempo outside
// the range, with why in a few words (decimalSeparator in its numbers).
struct PlanOrRefusal {
    std::optional<TempoPlan> plan;
    std::string refusal; // empty for a single stroke, which says so itself
};
PlanOrRefusal PlanFor(const TempoMeasures& measures, std::string_view decimalSeparator);

} // namespace pulmetra
