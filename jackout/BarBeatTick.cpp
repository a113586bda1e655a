// SPDX-License-Identifier: GPL-3.0-or-later
#include "jackout/BarBeatTick.h"

#include <algorithm>
#include <cmath>

namespace pulmetra {

// Turns a frame into bar, beat and tick by counting whole ticks from the grid's beat 0 and
// dividing them into beats, then bars. In 4/4, beat 5.5 is tick 10,560: bar 2, beat 2, tick 960,
// with barStartTick 7,680.
BarBeatTick PositionAt(const FrameGrid& grid, std::int64_t frame, const Meter& meter) {
    const double ticks = grid.BeatAt(static_cast<double>(frame)) * BarBeatTick::kTicksPerBeat;
    // A frame on a tick's start stays on it, whatever the division's last bit.
    constexpr double kSlack = 1e-6;
    const auto wholeTicks = static_cast<std::int64_t>(std::floor(ticks + kSlack));
    const auto ticksPerBeat = static_cast<std::int64_t>(BarBeatTick::kTicksPerBeat);
    const std::int64_t beats = FloorDiv(wholeTicks, ticksPerBeat);
    const std::int64_t bars = FloorDiv(beats, meter.beats);
    BarBeatTick position;
    position.bar = static_cast<std::int32_t>(bars + 1);
    position.beat = static_cast<std::int32_t>(beats - bars * meter.beats + 1);
    position.tick = static_cast<std::int32_t>(wholeTicks - beats * ticksPerBeat);
    position.barStartTick = static_cast<double>(bars * meter.beats * ticksPerBeat);
    const double framesPerTick = grid.framesPerBeat / BarBeatTick::kTicksPerBeat;
    // The slack can leave this difference a hair below zero; rounding makes it 0 before the
    // unsigned cast.
    position.frameOffset = static_cast<std::uint32_t>(
        std::lround((ticks - static_cast<double>(wholeTicks)) * framesPerTick));
    return position;
}

} // namespace pulmetra
