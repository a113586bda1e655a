// SPDX-License-Identifier: GPL-3.0-or-later
#include "win32/MessageTimes.h"

#include <algorithm>
#include <optional>

namespace pulmetra {

MessageTimes::MessageTimes(int stepMs) : FStepMs(std::max(stepMs, 1)) {}

std::int64_t MessageTimes::PressTime(std::uint32_t messageTime, std::int64_t handledAt) {
    const std::optional<std::int64_t> mapped = FMap.Map(messageTime, handledAt);
    if (!mapped) {
        return handledAt;
    }
    return std::clamp(handledAt, *mapped, *mapped + FStepMs - 1);
}

CounterStep MeasureCounterStep(const std::function<std::uint32_t()>& counter,
                               const std::function<std::int64_t()>& microseconds,
                               std::int64_t giveUpAfterUs) {
    constexpr std::int64_t kMicrosecondsPerMs = 1'000;
    const std::int64_t start = microseconds();
    // The counter's next value and the local time it was read by.
    const auto nextValue = [&](std::uint32_t from) -> std::optional<EventClockReading> {
        for (std::int64_t now = start; now - start <= giveUpAfterUs; now = microseconds()) {
            const std::uint32_t value = counter();
            if (value != from) {
                return EventClockReading{value, microseconds() / kMicrosecondsPerMs};
            }
        }
        return std::nullopt;
    };
    const std::optional<EventClockReading> first = nextValue(counter());
    const std::optional<EventClockReading> second =
        first ? nextValue(static_cast<std::uint32_t>(first->eventTime)) : std::nullopt;
    if (!second) {
        return {kAssumedCounterStepMs, first};
    }
    return {static_cast<int>(static_cast<std::uint32_t>(second->eventTime) -
                             static_cast<std::uint32_t>(first->eventTime)),
            second};
}

} // namespace pulmetra
