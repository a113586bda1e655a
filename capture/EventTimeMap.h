// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace pulmetra {

// Maps the time stamps of a window system's input events to the local
// millisecond clock. The stamps come from a clock of the window system's own:
// under X11 the server's 32-bit millisecond counter, which wraps every 49.7
// days and knows nothing of wall-clock steps or time zones.
//
// An event is only ever handled after it happened, so (local clock at
// handling - event time) is the offset between the two clocks plus a delay;
// the smallest difference over the recent events is the best estimate of the
// offset. "Recent" is the last kBuckets seconds of event time that had events
// in them, so that a pause keeps the estimate: a wall clock set back is
// followed at once, one set forward (or a time zone moved east) once the
// events from before the step have left those seconds; until then the new
// events look stale and get no time, so the caller stamps them with its clock.
class EventTimeMap {
public:
    // Older than this at handling, an event's time says nothing of the press.
    static constexpr std::int64_t kMaxAgeMs = 1'000;
    static constexpr std::int64_t kBucketMs = 1'000;
    static constexpr std::size_t kBuckets = 20;

    // The local time of an event with the given time stamp, handled at local
    // time handledAt; learns from it. None where the stamp is of no use: 0
    // (the platform gives none), later than the estimate allows, or older
    // than kMaxAgeMs.
    std::optional<std::int64_t> Map(std::uint64_t eventTime, std::int64_t handledAt);

    // Learns from a reading of the window system's clock that is no event to
    // map: its reply to a request for the current time, or, where its clock
    // is one the program can read itself, the two clocks read one after the
    // other. So the first event already has an estimate to be mapped with,
    // rather than the delay of its own handling, the longest of all while the
    // toolkit sets itself up. A stamp of 0 teaches nothing.
    void Learn(std::uint64_t eventTime, std::int64_t seenAt);

private:
    // The smallest difference seen in one kBucketMs of event time.
    struct Bucket {
        std::int64_t period = 0;
        std::int64_t smallest = 0;
    };

    std::int64_t Unwrap(std::uint64_t eventTime) const;
    void Record(std::int64_t event, std::int64_t difference);
    // Learns the difference of an unwrapped event time; the estimate before.
    std::optional<std::int64_t> Estimate(std::int64_t event, std::int64_t difference);
    std::int64_t Smallest() const;

    // A ring, oldest to newest from FOldest on.
    std::array<Bucket, kBuckets> FBuckets{};
    std::size_t FOldest = 0;
    std::size_t FCount = 0;
    std::optional<std::int64_t> FLastEvent;
    std::optional<std::int64_t> FOffset;
};

} // namespace pulmetra
