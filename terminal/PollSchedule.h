// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace pulmetra {

// When the engine's timer poll is due, for an event loop that waits with a
// timeout rather than on a timer: every interval from the start on a
// monotonic millisecond clock. Polls missed while the loop was busy or the
// process stopped make one poll, not a burst, as the window's timer does.
class PollSchedule {
public:
    PollSchedule(std::int64_t intervalMs, std::int64_t nowMs);

    // How long to wait for input before the next poll is due; 0 when it is.
    std::int64_t WaitMs(std::int64_t nowMs) const;
    // Whether a poll is due; if so, the next one is set a whole number of
    // intervals on, after now.
    bool TakeDue(std::int64_t nowMs);

private:
    const std::int64_t FIntervalMs;
    std::int64_t FNextMs;
};

} // namespace pulmetra
