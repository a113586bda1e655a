// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "capture/EventClockReading.h"
#include "capture/EventTimeMap.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace pulmetra {

// When the presses that tick happened, on the local millisecond clock, from
// the times of their input messages (GetMessageTime: milliseconds since the
// system started, 32 bits, wrapping after 49.7 days). An EventTimeMap sets
// the message clock beside the local one, as it does X11's event times.
//
// Windows' message clock counts in steps of the system timer (10 to 16 ms)
// where the local clock resolves 1 ms. A stamp then says only that the press
// came within one step of the stamp's mapped time, and the press came before
// the message was handled: the press time is the handling time, moved into
// that step. Handled at once, a press keeps the local clock's millisecond;
// handled late, it keeps the step's last millisecond, never more than a
// step off. Where the message clock counts single milliseconds (Wine, which
// takes the X server's event times), the mapped stamp is used as it is.
//
// Within a run of presses that could be one sample (none more than
// kRunGapMs after the one before), the offset does not rise by a little:
// the map's estimate rises when the smallest difference it saw leaves its
// 20 seconds, and the rest of a sample would come out that much later than
// its start. Wine moves its message clock so when it handles an event
// sooner than any before. A fall is followed at once, and so is a rise
// after a pause or one too large for a handling delay (the clock set
// forward).
class MessageTimes {
public:
    static constexpr std::int64_t kRunGapMs = 2'100;
    static constexpr std::int64_t kLargestHeldRiseMs = 100;

    // stepMs: how far the message clock moves at a time.
    explicit MessageTimes(int stepMs);

    // A reading of the message clock (GetTickCount) taken by the local time
    // seenAt, so that the first press maps as exactly as any later one.
    void Learn(const EventClockReading& reading) { FMap.Learn(reading.eventTime, reading.seenAt); }

    // The local time of a press whose message carries messageTime, handled
    // at local time handledAt; handledAt where the stamp is of no use.
    std::int64_t PressTime(std::uint32_t messageTime, std::int64_t handledAt);

    int StepMs() const { return FStepMs; }

private:
    EventTimeMap FMap;
    const int FStepMs;
    // The last press mapped: its message time and the offset it took.
    std::optional<std::uint32_t> FLastMessage;
    std::int64_t FLastOffset = 0;
};

// How far a millisecond counter moves at a time, and readings of it beside
// a local microsecond clock.
struct CounterStep {
    int stepMs = 0;
    // Each taken the moment the counter moved, where the two clocks'
    // difference is the smallest it gets; a reading that the system delayed
    // gives a larger one, which the map then passes over.
    std::vector<EventClockReading> readings;
};

// Reads the counter until it has moved `moves` times and takes the smallest
// move after the first, which started part of the way through a step. Gives
// up with kAssumedCounterStepMs when the counter has not moved twice within
// giveUpAfterUs of the microsecond clock.
inline constexpr int kAssumedCounterStepMs = 16;
CounterStep MeasureCounterStep(const std::function<std::uint32_t()>& counter,
                               const std::function<std::int64_t()>& microseconds,
                               std::int64_t giveUpAfterUs, int moves);

} // namespace pulmetra
