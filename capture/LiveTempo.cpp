// SPDX-License-Identifier: GPL-3.0-or-later
#include "capture/LiveTempo.h"

namespace pulmetra {

void LiveTempo::TickTaken(const TTick& tick, bool startsSample) {
    if (startsSample) {
        FFit.Reset();
    }
    FFit.Add(tick.FTime);
    // Once per tick, so that showing it costs nothing.
    FReady = FFit.Count() >= TempoFit::kFewestTicks;
    FEstimate = FReady ? FFit.Estimate() : std::nullopt;
}

void LiveTempo::SampleFinished(const TickList& /*ticks*/,
                               const std::optional<SampleMeasures>& /*measures*/) {
    FReady = false;
    FEstimate.reset();
}

} // namespace pulmetra
