// SPDX-License-Identifier: GPL-3.0-or-later
#include "capture/MonotonicStampCheck.h"

namespace pulmetra {

namespace {

// How far a coarse clock lags the precise one, in whole milliseconds.
constexpr std::int32_t kCoarseLagMs = 1;

// later - earlier on the 32-bit counter, the short way round.
std::int32_t Step(std::uint32_t earlier, std::uint32_t later) {
    return static_cast<std::int32_t>(later - earlier);
}

} // namespace

bool StampsWithMonotonicClock(std::span<const StampRoundTrip> trips) {
    bool afterARequest = false;
    for (const StampRoundTrip& trip : trips) {
        if (Step(trip.stamp, static_cast<std::uint32_t>(trip.answeredAt)) < 0) {
            return false;
        }
        afterARequest = afterARequest ||
                        Step(static_cast<std::uint32_t>(trip.sentAt), trip.stamp) >= -kCoarseLagMs;
    }
    return afterARequest;
}

} // namespace pulmetra
