// SPDX-License-Identifier: GPL-3.0-or-later
#include "terminal/TypeAheadDiscard.h"

#include <algorithm>

namespace pulmetra {

void DiscardTypeAhead(const TypeAheadInput& input, const Clock& clock, TypeAheadTiming timing) {
    const std::int64_t deadline = clock() + timing.limitMs;
    input.discard();
    // Each wait is capped by the time left: with the defaults, input arriving 1950 ms in leads to
    // a last wait of 50 ms, not 100.
    for (std::int64_t left = timing.limitMs; left > 0; left = deadline - clock()) {
        if (!input.waitForInput(std::min(timing.quietMs, left))) {
            return;
        }
        input.discard();
    }
}

} // namespace pulmetra
