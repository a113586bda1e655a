// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "capture/Tick.h"
#include "stats/SampleMeasures.h"

#include <optional>

namespace pulmetra {

// What the engine hands out as data, beside the texts of its display: for
// front ends that follow a sample live, and for saving or exporting results.
class SampleObserver {
public:
    virtual ~SampleObserver() = default;

    // Each tick as it is appended; startsSample for the first of a sample.
    virtual void TickTaken(const TTick& /*tick*/, bool /*startsSample*/) {}
    // A sample that ended, after its report lines: its ticks and its
    // measures, none for a single stroke. The ticks live until the next
    // sample starts.
    virtual void SampleFinished(const TickList& /*ticks*/,
                                const std::optional<SampleMeasures>& /*measures*/) {}
};

} // namespace pulmetra
