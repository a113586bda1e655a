// SPDX-License-Identifier: GPL-3.0-or-later
#include "jackout/FrameGrid.h"

#include <cmath>

namespace pulmetra {

std::int64_t FrameGrid::FirstBeatFrom(double at) const {
    auto first = static_cast<std::int64_t>(std::ceil(BeatAt(at)));
    // The division's rounding may put the beat a hair either side.
    while (FrameOf(first - 1) >= at) {
        --first;
    }
    while (FrameOf(first) < at) {
        ++first;
    }
    return first;
}

} // namespace pulmetra
