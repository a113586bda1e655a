// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "jackout/ClickSound.h"
#include "jackout/FrameGrid.h"

#include <cstdint>
#include <optional>
#include <span>

namespace pulmetra {

// A click on every beat of the tapped grid after a sample, for a number of
// bars, accented on each bar's first beat (the sample's first tap begins a
// bar). Each click starts on its beat's own frame. Arithmetic and copying
// only: the process callback runs it.
class ClickTrain {
public:
    // A sample's grid, from the frame `from` (where it arrived) on: the rest
    // of the bar under way, then `bars` bars.
    void Follow(const FrameGrid& grid, double from, std::int32_t beatsPerBar, std::int32_t bars);
    // The same grid placed elsewhere: the clicks still to come move with it.
    void Move(const FrameGrid& grid);
    // The next sample has begun: no click after the one sounding.
    void Silence() { FEndBeat = FNextBeat; }
    bool Clicking() const { return FGrid && FNextBeat < FEndBeat; }

    // The cycle of out.size() frames from frame `first`. A click due before
    // the cycle (it ran late) sounds from where it has got to.
    void Render(std::int64_t first, std::span<float> out, const ClickSound& sound);

private:
    struct Sounding {
        std::int64_t start = 0;
        bool accent = false;
    };

    std::optional<FrameGrid> FGrid;
    std::int32_t FBeatsPerBar = 4;
    std::int64_t FNextBeat = 0;
    std::int64_t FEndBeat = 0;
    std::optional<Sounding> FSounding;
};

} // namespace pulmetra
