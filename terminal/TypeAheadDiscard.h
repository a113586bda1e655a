// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "capture/TapCapture.h"

#include <cstdint>
#include <functional>

namespace pulmetra {

// How long keys typed ahead are discarded after the session: a terminal hands
// a long paste over in pieces, so one discard drops only what has arrived.
// Discarding goes on until the input has been quiet for quietMs, and never
// longer than limitMs, so that a key held down cannot keep the program.
struct TypeAheadTiming {
    std::int64_t quietMs = 100;
    std::int64_t limitMs = 2000;
};

// The input to discard from.
struct TypeAheadInput {
    // Waits up to that many ms for more input; false when none came, or the
    // input has ended and nothing more will.
    std::function<bool(std::int64_t waitMs)> waitForInput;
    // Drops whatever input has arrived.
    std::function<void()> discard;
};

void DiscardTypeAhead(const TypeAheadInput& input, const Clock& clock, TypeAheadTiming timing = {});

} // namespace pulmetra
