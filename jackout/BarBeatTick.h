// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "jackout/FrameGrid.h"
#include "outputs/Meter.h"

#include <cstdint>

namespace pulmetra {

// Where a frame lies in bars, beats and ticks, as JACK's transport has it:
// bar and beat count from 1, the sample's first tap begins bar 1.
struct BarBeatTick {
    static constexpr double kTicksPerBeat = 1920;

    std::int32_t bar = 1;
    std::int32_t beat = 1;
    std::int32_t tick = 0;
    double barStartTick = 0;
    // The position above is that of a frame this far before the one asked
    // for: the tick's start, to the nearest frame.
    std::uint32_t frameOffset = 0;

    friend bool operator==(const BarBeatTick&, const BarBeatTick&) = default;
};

// Computed from the frame alone, never carried on from cycle to cycle, so
// that no rounding adds up.
BarBeatTick PositionAt(const FrameGrid& grid, std::int64_t frame, const Meter& meter);

} // namespace pulmetra
