// SPDX-License-Identifier: GPL-3.0-or-later
#include "outputs/TempoMeasures.h"

namespace pulmetra {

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
