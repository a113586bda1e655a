// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace pulmetra {

// How the tapped tempo is sent on: DJs tap half time, drummers double.
enum class TempoFactor { Half, AsTapped, Double };

// What a tempo output is handed for each finished sample: the report's BPM
// and the beat grid fitted through the taps by least squares, on the local
// millisecond clock. A time stamp T stands for the millisecond from T to
// T + 1, as the clock counts it.
struct TempoMeasures {
    // A single stroke has 1, and nothing below is set.
    std::int64_t tapCount = 0;
    // The report's BPM, times the factor.
    double bpm = 0.0;
    // Beat b falls at originMs + beatZeroMs + b × periodMs; the first tap is
    // on beat 0. Offsets from a whole-ms origin keep microseconds exact.
    std::int64_t originMs = 0;
    double beatZeroMs = 0.0;
    double periodMs = 0.0;
    // The last whole beat at or before the sample's last tap: where the
    // taps leave off.
    std::int64_t lastBeat = 0;
    TempoFactor factor = TempoFactor::AsTapped;

    bool SingleStroke() const { return tapCount < 2; }

    friend bool operator==(const TempoMeasures&, const TempoMeasures&) = default;
};

// The local time of the last whole beat, in microseconds, a time stamp
// standing for the middle of its millisecond.
std::int64_t LastBeatUs(const TempoMeasures& measures);

// The measures of a sample as tapped, sent at another factor.
TempoMeasures Scaled(const TempoMeasures& asTapped, TempoFactor factor);

} // namespace pulmetra
