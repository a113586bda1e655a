// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "jack/FrameTimeMap.h"
#include "jackout/FrameGrid.h"
#include "jackout/TempoPlan.h"

#include <cstdint>
#include <optional>

namespace pulmetra {

// The tapped grid kept on the frames of the server that runs, cycle by
// cycle: a plan's beat is placed once on the server's frames, then every
// beat follows from the frame count, not from each cycle's wandering time.
// It is placed again, where the same moment now lies, when the cycles' line
// starts afresh (the server ran late or stopped) and on a new server, whose
// frames start over. Arithmetic only: the process callback runs it.
class GridFollower {
public:
    // A client anew, on a server of that rate.
    void Reset(std::uint32_t sampleRate);
    // Each cycle, first: the cycle as the server timed it, and JACK's clock
    // less the local one where known.
    void Observe(const JackCycle& cycle, std::optional<std::int64_t> jackMinusLocalUs);
    // From the next cycle observed, or this one where it was: a plan placed
    // on it. Its beat's time is read on JACK's clock once, when it is first
    // placed, so that the local clock's steps do not move it later.
    void Follow(const TempoPlan& plan);

    // The cycle's first frame, counted from the server's start, past the
    // 32-bit counter's wrap.
    std::int64_t CycleFrame() const { return FCycleFrame; }
    std::uint32_t CycleFrames() const { return FCycle.frames; }
    // Where the grid lies on this server; none before a plan is placed.
    const std::optional<FrameGrid>& Grid() const { return FGrid; }
    // Whether this cycle placed the same plan's grid again (the line started
    // afresh, a new server), for what follows it to move with it.
    bool Replaced() const { return FReplaced; }

private:
    void Place();

    std::uint32_t FSampleRate = 0;
    bool FFresh = true;
    JackCycle FCycle;
    std::int64_t FCycleFrame = 0;
    CycleClock FClock;
    std::uint64_t FRestarts = 0;
    std::optional<std::int64_t> FJackMinusLocalUs;

    std::optional<TempoPlan> FPlan;
    std::optional<std::int64_t> FPlanJackUs;
    std::optional<FrameGrid> FGrid;
    bool FPlaced = false; // the plan has been placed, on this server or another
    bool FReplaced = false;
};

} // namespace pulmetra
