// SPDX-License-Identifier: GPL-3.0-or-later
#include "outputs/TempoMeasures.h"

#include <cmath>

namespace pulmetra {

// Places a sample's last beat on the clock, and rescales its grid to another factor; beat 0 stays
// where it is, and only the spacing and numbering of the beats change.
std::int64_t LastBeatUs(const TempoMeasures& measures) {
    // The whole part stays in integers: microseconds since 1601 are past a
    // double's integers.
    const double sinceOriginUs =
        (measures.beatZeroMs + static_cast<double>(measures.lastBeat) * measures.periodMs) * 1000.0;
    return measures.originMs * 1000 + 500 + static_cast<std::int64_t>(std::llround(sinceOriginUs));
}

TempoMeasures Scaled(const TempoMeasures& asTapped, TempoFactor factor) {
    TempoMeasures scaled = asTapped;
    scaled.factor = factor;
    if (asTapped.SingleStroke()) {
        return scaled;
    }
    const std::int64_t lastTap = asTapped.tapCount - 1;
    switch (factor) {
    case TempoFactor::Half:
        scaled.bpm = asTapped.bpm / 2;
        scaled.periodMs = asTapped.periodMs * 2;
        // The division rounds down, so that the beat is never after the last tap: six taps give
        // lastTap 5 and beat 2, which falls where beat 4 was as tapped.
        scaled.lastBeat = lastTap / 2;
        break;
    case TempoFactor::AsTapped:
        scaled.lastBeat = lastTap;
        break;
    case TempoFactor::Double:
        scaled.bpm = asTapped.bpm * 2;
        scaled.periodMs = asTapped.periodMs / 2;
        scaled.lastBeat = lastTap * 2;
        break;
    }
    return scaled;
}

} // namespace pulmetra
