// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "outputs/TempoMeasures.h"
#include "stats/SampleMeasures.h"
#include "stats/TempoEstimate.h"

#include <optional>

namespace pulmetra {

// A finished sample's measures as tapped: the report's BPM and the grid of
// the fit through its ticks (which saw every tick of it, in order). None
// but the count for a single stroke.
TempoMeasures SampleTempo(const TempoFit& fit, const std::optional<SampleMeasures>& measures);

} // namespace pulmetra
