// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "capture/EventClockReading.h"
#include "capture/TapCapture.h"

#include <cstdint>
#include <vector>

namespace pulmetra {

// The X server's clock, read before any input arrives, so that the first
// tap is mapped as exactly as every later one.
struct XServerClock {
    // Empty where the display could not be asked.
    std::vector<EventClockReading> readings;
    // Whether the server stamps with this machine's monotonic clock (a local
    // Xorg or Xvfb): then the readings include that clock read beside the
    // local one, and the offset is known without any delay in it.
    bool monotonic = false;
};

// Asks the X server of DISPLAY for its current time a few times over a
// connection of its own, with a zero-length append to a property of an
// unmapped window of its own, whose PropertyNotify carries the server's time;
// `clock` is the local clock the events are to be mapped to. Gives up on a
// server that does not answer within a second.
XServerClock ReadXServerClock(const Clock& clock);

} // namespace pulmetra
