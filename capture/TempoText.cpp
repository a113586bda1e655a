// SPDX-License-Identifier: GPL-3.0-or-later
#include "capture/TempoText.h"

#include "capture/FixedDecimal.h"

namespace pulmetra {

// Formats the tempo and its half width with one decimal each, joined by the sign the caller
// passes, or gives a fixed text without an estimate.
std::string TempoText(const std::optional<TempoEstimate>& estimate,
                      std::string_view decimalSeparator, std::string_view plusMinus) {
    if (!estimate) {
        return "n/a BPM";
    }
    return FormatFixed(estimate->bpm, 1, decimalSeparator) + " " + std::string(plusMinus) + " " +
           FormatFixed(estimate->halfWidthBpm, 1, decimalSeparator) + " BPM";
}

} // namespace pulmetra
