// SPDX-License-Identifier: GPL-3.0-or-later
#include "terminal/PollSchedule.h"

#include <algorithm>

namespace pulmetra {

PollSchedule::PollSchedule(std::int64_t intervalMs, std::int64_t nowMs)
    : FIntervalMs(std::max<std::int64_t>(intervalMs, 1)), FNextMs(nowMs + FIntervalMs) {}

std::int64_t PollSchedule::WaitMs(std::int64_t nowMs) const {
    return std::max<std::int64_t>(FNextMs - nowMs, 0);
}

bool PollSchedule::TakeDue(std::int64_t nowMs) {
    if (nowMs < FNextMs) {
        return false;
    }
    // Keeps the phase of the start, skipping what was missed.
    FNextMs += ((nowMs - FNextMs) / FIntervalMs + 1) * FIntervalMs;
    return true;
}

} // namespace pulmetra
