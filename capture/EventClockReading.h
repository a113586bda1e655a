// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace pulmetra {

// A reading of a window system's clock that is no input event: a stamp, and
// the local time by which it had been taken, for EventTimeMap::Learn.
struct EventClockReading {
    std::uint64_t eventTime = 0;
    std::int64_t seenAt = 0;
};

} // namespace pulmetra
