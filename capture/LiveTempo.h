// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "capture/SampleObserver.h"
#include "capture/Tick.h"
#include "stats/SampleMeasures.h"
#include "stats/TempoEstimate.h"

#include <optional>

namespace pulmetra {

// The tempo of the sample being captured, for a front end to show while the
// ticks come: the least-squares fit of the sample's ticks so far, started
// afresh with each sample and gone when it ends. Set it as the engine's
// observer, or hand it the observer's calls.
class LiveTempo final : public SampleObserver {
public:
    void TickTaken(const TTick& tick, bool startsSample) override;
    void SampleFinished(const TickList& ticks,
                        const std::optional<SampleMeasures>& measures) override;

    // Whether a sample runs with the ticks an estimate needs
    // (TempoFit::kFewestTicks); nothing is shown before.
    bool Ready() const { return FReady; }
    // Once Ready: the estimate, none where the ticks give no tempo (all
    // within one ms, or a clock set back).
    const std::optional<TempoEstimate>& Estimate() const { return FEstimate; }
    // The fit of the sample being captured, or of the one just finished
    // until the next starts.
    const TempoFit& Fit() const { return FFit; }

private:
    TempoFit FFit;
    bool FReady = false;
    std::optional<TempoEstimate> FEstimate;
};

} // namespace pulmetra
