// SPDX-License-Identifier: GPL-3.0-or-later
#include "jack/FrameTimeMap.h"

#include <limits>

namespace pulmetra {

void JackClockBridge::Resync(std::span<const ClockReading> readings) {
    std::int64_t tightest = std::numeric_limits<std::int64_t>::max();
    for (const ClockReading& reading : readings) {
        const std::int64_t spread = reading.localAfterUs - reading.localBeforeUs;
        if (spread < 0 || spread >= tightest) {
            continue;
        }
        tightest = spread;
        // The JACK reading lies between the two local ones: take the middle.
        FOffsetUs = reading.localBeforeUs + spread / 2 - static_cast<std::int64_t>(reading.jackUs);
        FSynced = true;
    }
}

std::int64_t JackClockBridge::LocalUs(std::uint64_t jackUs) const {
    return static_cast<std::int64_t>(jackUs) + FOffsetUs;
}

std::int64_t JackClockBridge::LocalMs(std::uint64_t jackUs) const {
    const std::int64_t us = LocalUs(jackUs);
    // Down, also before 1601.
    return us >= 0 ? us / 1000 : -((-us + 999) / 1000);
}

} // namespace pulmetra
