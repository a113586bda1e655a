// SPDX-License-Identifier: GPL-3.0-or-later
#include "win32/MessageTimes.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace pulmetra {

// A step below 1 becomes 1, so the clamp in PressTime never gets an upper bound under its lower
// one.
MessageTimes::MessageTimes(int stepMs) : FStepMs(std::max(stepMs, 1)) {}

std::int64_t MessageTimes::PressTime(std::uint32_t messageTime, std::int64_t handledAt) {
    const std::optional<std::int64_t> mapped = FMap.Map(messageTime, handledAt);
    if (!mapped) {
        // Forgetting the last press ends the run, so the next one that maps takes its own offset.
        FLastMessage.reset();
        return handledAt;
    }
    // The offset modulo the counter's wrap, as the message time is.
    std::int64_t offset = *mapped - messageTime;
    if (FLastMessage) {
        // The unsigned difference read as signed stays right across the wrap: 0x10 after
        // 0xFFFFFFF0 gives 32. An earlier stamp gives a negative number and is not held.
        const auto sinceLast = static_cast<std::int32_t>(messageTime - *FLastMessage);
        const std::int64_t rise = offset - FLastOffset;
        if (sinceLast >= 0 && sinceLast <= kRunGapMs && rise > 0 && rise <= kLargestHeldRiseMs) {
            offset = FLastOffset;
        }
    }
    FLastMessage = messageTime;
    // The held offset is kept, so small rises add up: 60 ms is held, but 120 ms against the same
    // offset is followed.
    FLastOffset = offset;
    const std::int64_t press = messageTime + offset;
    // With press 1000 and a step of 16, handling at 1005 gives 1005, at 1040 gives 1015 and at 990
    // gives 1000.
    return std::clamp(handledAt, press, press + FStepMs - 1);
}

CounterStep MeasureCounterStep(const std::function<std::uint32_t()>& counter,
                               const std::function<std::int64_t()>& microseconds,
                               std::int64_t giveUpAfterUs, int moves) {
    constexpr std::int64_t kMicrosecondsPerMs = 1'000;
    CounterStep result;
    const std::int64_t start = microseconds();
    std::uint32_t last = counter();
    std::uint32_t smallest = 0;
    while (std::cmp_less(result.readings.size(), moves) &&
           microseconds() - start <= giveUpAfterUs) {
        const std::uint32_t value = counter();
        if (value == last) {
            continue;
        }
        // From 100, the values 103, 119 and 134 are moves of 3, 16 and 15: the 3 is passed over
        // and the step is 15. Until a second move is seen, smallest stays 0, which selects the
        // assumed step below.
        if (!result.readings.empty() && (smallest == 0 || value - last < smallest)) {
            smallest = value - last;
        }
        result.readings.push_back({value, microseconds() / kMicrosecondsPerMs});
        last = value;
    }
    result.stepMs = smallest > 0 ? static_cast<int>(smallest) : kAssumedCounterStepMs;
    return result;
}

} // namespace pulmetra
