// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "outputs/TempoMeasures.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace pulmetra {

// The tempos a Link session takes.
inline constexpr double kLinkMinBpm = 20.0;
inline constexpr double kLinkMaxBpm = 999.0;
// Fewer taps give a tempo too rough to set a whole session by.
inline constexpr std::int64_t kLinkFewestTaps = 4;

// What to tell a Link session: its tempo, and a beat forced onto a time on
// Link's clock, in the phase of the quantum.
struct LinkProposal {
    double bpm = 0.0;
    double beat = 0.0;
    std::int64_t timeUs = 0;

    friend bool operator==(const LinkProposal&, const LinkProposal&) = default;
};

// A sample's tempo and grid as a Link session takes them: the report's BPM
// from where the taps left off (the last whole beat on the fitted grid, so
// the session goes on in the taps' phase), that beat numbered from the first
// tap so that with a quantum of 4 the first tap is a downbeat. Link's clock
// is linkMinusLocalUs ahead of the local microsecond clock. Why not, in a few
// words (with decimalSeparator in its numbers), for a sample not to send.
std::variant<LinkProposal, std::string> ProposalFor(const TempoMeasures& measures,
                                                    std::int64_t linkMinusLocalUs,
                                                    std::string_view decimalSeparator);

} // namespace pulmetra
