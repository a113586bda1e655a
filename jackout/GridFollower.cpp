// SPDX-License-Identifier: GPL-3.0-or-later
#include "jackout/GridFollower.h"

namespace pulmetra {

// Keeps one plan's beat on the server's frame count. Reset comes first, Observe then opens each
// cycle, and Follow may come after it with a new plan. Both end in Place, which makes no grid
// until a plan, a sample rate and a clock offset are known.
void GridFollower::Reset(std::uint32_t sampleRate) {
    FSampleRate = sampleRate;
    FFresh = true;
    FClock = CycleClock();
    FGrid.reset();
}

void GridFollower::Observe(const JackCycle& cycle, std::optional<std::int64_t> jackMinusLocalUs) {
    FReplaced = false;
    if (jackMinusLocalUs) {
        FJackMinusLocalUs = jackMinusLocalUs;
    }
    // The unsigned difference survives the counter's wrap: from 4294967290 to 10 is a step of 16
    // frames.
    FCycleFrame =
        FFresh ? cycle.firstFrame
               : FCycleFrame + static_cast<std::uint32_t>(cycle.firstFrame - FCycle.firstFrame);
    FFresh = false;
    FCycle = cycle;
    FClock.Observe(cycle);
    if (!FGrid || FClock.Restarts() != FRestarts) {
        Place();
    }
}

void GridFollower::Follow(const TempoPlan& plan) {
    FPlan = plan;
    FPlanJackUs.reset();
    FPlaced = false;
    FGrid.reset();
    if (!FFresh) {
        Place();
    }
}

void GridFollower::Place() {
    FRestarts = FClock.Restarts();
    if (!FPlan || FSampleRate == 0) {
        return;
    }
    if (!FPlanJackUs) {
        if (!FJackMinusLocalUs) {
            return;
        }
        FPlanJackUs = FPlan->beatUs + *FJackMinusLocalUs;
    }
    // At 48000 Hz and 120 BPM a beat lasts 60 * 48000 / 120 = 24000 frames.
    FGrid = FrameGrid{
        static_cast<double>(FCycleFrame) +
            FClock.FramesFromCycleStart(static_cast<double>(*FPlanJackUs)),
        FPlan->beat,
        60.0 * FSampleRate / FPlan->bpm,
    };
    // False at a plan's first placing and true at later ones, since only Follow clears FPlaced.
    FReplaced = FPlaced;
    FPlaced = true;
}

} // namespace pulmetra
