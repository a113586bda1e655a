// SPDX-License-Identifier: GPL-3.0-or-later
#include "jackout/ClickTrain.h"

#include <algorithm>
#include <cmath>

namespace pulmetra {

// Plays a run of clicks by counting beats: Follow sets the next beat and the end, Move shifts the
// grid under them, and Render copies a tone for each beat due by the cycle's end. The end is the
// next beat rounded up to a bar line, plus the bars: from beat 5 in 4/4 with 2 bars, (2 + 2) * 4 =
// 16, so beat 15 is the last.
void ClickTrain::Follow(const FrameGrid& grid, double from, std::int32_t beatsPerBar,
                        std::int32_t bars) {
    FGrid = grid;
    FBeatsPerBar = beatsPerBar;
    FNextBeat = grid.FirstBeatFrom(from);
    FEndBeat = (FloorDiv(FNextBeat + beatsPerBar - 1, beatsPerBar) + bars) * beatsPerBar;
}

void ClickTrain::Move(const FrameGrid& grid) {
    if (FGrid) {
        FGrid = grid;
    }
}

void ClickTrain::Render(std::int64_t first, std::span<float> out, const ClickSound& sound) {
    std::ranges::fill(out, 0.0F);
    const auto end = first + static_cast<std::int64_t>(out.size());
    // Each click from its start to the cycle's end, over what came before it.
    const auto play = [&](const Sounding& click) {
        const std::vector<float>& tone = click.accent ? sound.accent : sound.beat;
        const std::int64_t from = std::max(first, click.start);
        // Writes zeros past the tone's end, so a new click cuts off what is left of an earlier
        // one.
        for (std::int64_t frame = from; frame < end; ++frame) {
            const auto at = static_cast<std::size_t>(frame - click.start);
            out[static_cast<std::size_t>(frame - first)] = at < tone.size() ? tone[at] : 0.0F;
        }
    };
    if (FSounding) {
        play(*FSounding);
    }
    while (FGrid && FNextBeat < FEndBeat) {
        const auto start = static_cast<std::int64_t>(std::llround(FGrid->FrameOf(FNextBeat)));
        // The beat stays next, and a later cycle works out its frame afresh, on the moved grid if
        // Move came between.
        if (start >= end) {
            break;
        }
        FSounding = Sounding{start, FloorDiv(FNextBeat, FBeatsPerBar) * FBeatsPerBar == FNextBeat};
        ++FNextBeat;
        play(*FSounding);
    }
}

} // namespace pulmetra
