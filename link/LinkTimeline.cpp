// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/LinkTimeline.h"

#include "capture/FixedDecimal.h"

namespace pulmetra {

// Checks whether a sample is fit to set a session by, and gives either its tempo, beat and time or
// the reason against it.
std::variant<LinkProposal, std::string> ProposalFor(const TempoMeasures& measures,
                                                    std::int64_t linkMinusLocalUs,
                                                    std::string_view decimalSeparator) {
    if (measures.SingleStroke()) {
        return std::string("a single stroke is no tempo");
    }
    if (measures.tapCount < kLinkFewestTaps) {
        return std::to_string(measures.tapCount) + " taps are too few; it takes " +
               std::to_string(kLinkFewestTaps);
    }
    // Negated so that a NaN tempo is refused as well.
    if (!(measures.bpm >= kLinkMinBpm && measures.bpm <= kLinkMaxBpm)) {
        return FormatFixed(measures.bpm, 2, decimalSeparator) + " BPM is outside " +
               FormatFixed(kLinkMinBpm, 0, decimalSeparator) + " to " +
               FormatFixed(kLinkMaxBpm, 0, decimalSeparator) + " BPM";
    }
    // Moves the beat to Link's clock: local 10,000,000 with an offset of 2,000,000 becomes
    // 12,000,000. The beat's number stays as counted, so beat 7 under a quantum of 4 lands on
    // phase 3.
    const std::int64_t timeUs = LastBeatUs(measures) + linkMinusLocalUs;
    return LinkProposal{measures.bpm, static_cast<double>(measures.lastBeat), timeUs};
}

} // namespace pulmetra
