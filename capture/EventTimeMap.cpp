// SPDX-License-Identifier: GPL-3.0-or-later
#include "capture/EventTimeMap.h"

#include <algorithm>

namespace pulmetra {

namespace {

constexpr std::uint64_t kCounterMask = 0xFFFF'FFFF;

std::int64_t FloorDivide(std::int64_t value, std::int64_t divisor) {
    return value / divisor - (value % divisor < 0 ? 1 : 0);
}

} // namespace

std::int64_t EventTimeMap::Unwrap(std::uint64_t eventTime) const {
    const auto counter = static_cast<std::uint32_t>(eventTime & kCounterMask);
    if (!FLastEvent) {
        return counter;
    }
    // The step from the last event, taken as the shorter way round the
    // counter: events come at most a few seconds out of order, never half a
    // wrap (24.8 days) apart within the window.
    const auto step = static_cast<std::int32_t>(counter - static_cast<std::uint32_t>(*FLastEvent));
    return *FLastEvent + step;
}

void EventTimeMap::Record(std::int64_t event, std::int64_t difference) {
    FLastEvent = event;
    const std::int64_t period = FloorDivide(event, kBucketMs);
    if (FCount > 0) {
        Bucket& newest = FBuckets[(FOldest + FCount - 1) % kBuckets];
        // An event a little out of order counts with the newest second.
        if (period <= newest.period && period > newest.period - std::int64_t{kBuckets}) {
            newest.smallest = std::min(newest.smallest, difference);
            return;
        }
    }
    if (FCount == kBuckets) {
        FOldest = (FOldest + 1) % kBuckets;
        --FCount;
    }
    FBuckets[(FOldest + FCount) % kBuckets] = {period, difference};
    ++FCount;
}

std::int64_t EventTimeMap::Smallest() const {
    std::int64_t smallest = FBuckets[FOldest].smallest;
    for (std::size_t i = 1; i < FCount; ++i) {
        smallest = std::min(smallest, FBuckets[(FOldest + i) % kBuckets].smallest);
    }
    return smallest;
}

std::optional<std::int64_t> EventTimeMap::Estimate(std::int64_t event, std::int64_t difference) {
    const std::optional<std::int64_t> previous = FOffset;
    Record(event, difference);
    const std::int64_t smallest = Smallest();
    // Both clocks count whole milliseconds, so the smallest difference
    // flickers by one as events come and go; a sample's ticks should all be
    // mapped with the same offset, so a rise of one is not followed.
    if (!FOffset || smallest < *FOffset || smallest > *FOffset + 1) {
        FOffset = smallest;
    }
    return previous;
}

void EventTimeMap::Learn(std::uint64_t eventTime, std::int64_t seenAt) {
    if ((eventTime & kCounterMask) == 0) {
        return;
    }
    const std::int64_t event = Unwrap(eventTime);
    Estimate(event, seenAt - event);
}

std::optional<std::int64_t> EventTimeMap::Map(std::uint64_t eventTime, std::int64_t handledAt) {
    if ((eventTime & kCounterMask) == 0) {
        return std::nullopt;
    }
    const std::int64_t event = Unwrap(eventTime);
    const std::int64_t difference = handledAt - event;
    const std::optional<std::int64_t> previous = Estimate(event, difference);

    if (!previous) {
        return handledAt;
    }
    if (difference < *previous) {
        // Later than the estimate allows: the wall clock was set back (the
        // estimate has now followed it) or the stamp is not of this clock.
        return std::nullopt;
    }
    if (difference - *FOffset > kMaxAgeMs) {
        return std::nullopt;
    }
    return event + *FOffset;
}

} // namespace pulmetra
