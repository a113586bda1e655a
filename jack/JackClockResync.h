// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "jack/FrameTimeMap.h"
#include "platform/LocalTimeMs.h"

#include <array>
#include <jack/jack.h>

namespace pulmetra {

// Reads JACK's clock beside the local one a few times and sets the bridge
// by them. libjack's clock works only once a client has opened.
inline void ResyncWithJackClock(JackClockBridge& bridge) {
    constexpr std::size_t kReadings = 3;
    std::array<ClockReading, kReadings> readings{};
    for (ClockReading& reading : readings) {
        reading.localBeforeUs = LocalTimeUs();
        reading.otherUs = jack_get_time();
        reading.localAfterUs = LocalTimeUs();
    }
    bridge.Resync(readings);
}

} // namespace pulmetra
