// SPDX-License-Identifier: GPL-3.0-or-later
#include "jackout/TempoPlan.h"

#include "capture/FixedDecimal.h"

namespace pulmetra {

// Turns a sample's measures into the grid to play on from, or into a refusal text, which stays
// empty for a single stroke.
PlanOrRefusal PlanFor(const TempoMeasures& measures, std::string_view decimalSeparator) {
    if (measures.SingleStroke()) {
        return {};
    }
    // Written as a negated range so that a NaN tempo, which fails both comparisons, is refused
    // too.
    if (!(measures.bpm >= kJackOutputMinBpm && measures.bpm <= kJackOutputMaxBpm)) {
        return {std::nullopt, FormatFixed(measures.bpm, 2, decimalSeparator) + " BPM is outside " +
                                  FormatFixed(kJackOutputMinBpm, 0, decimalSeparator) + " to " +
                                  FormatFixed(kJackOutputMaxBpm, 0, decimalSeparator) + " BPM"};
    }
    return {TempoPlan{LastBeatUs(measures), measures.lastBeat, measures.bpm}, {}};
}

} // namespace pulmetra
