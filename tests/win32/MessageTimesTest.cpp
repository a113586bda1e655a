// SPDX-License-Identifier: GPL-3.0-or-later
#include "win32/MessageTimes.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

namespace pulmetra {

namespace {

// The local clock stands this far ahead of the message clock.
constexpr std::int64_t kOffset = 13'000'000'000'000;

struct PressCase {
    const char* name;
    int stepMs;
    std::uint32_t messageTime;
    // How long after the message's time the message is handled.
    std::int64_t handledAfter;
    // The press time, from the message time on the local clock.
    std::int64_t pressAfter;
};

class PressTimeTest : public testing::TestWithParam<PressCase> {};

TEST_P(PressTimeTest, CombinesTheStampWithTheClock) {
    const PressCase& c = GetParam();
    MessageTimes times(c.stepMs);
    times.Learn({c.messageTime - 1'000, kOffset + c.messageTime - 1'000});
    EXPECT_EQ(times.PressTime(c.messageTime, kOffset + c.messageTime + c.handledAfter),
              kOffset + c.messageTime + c.pressAfter);
}

INSTANTIATE_TEST_SUITE_P(Presses, PressTimeTest,
                         testing::Values(
                             // A message clock of single milliseconds (Wine): the stamp alone,
                             // however late the message is handled.
                             PressCase{"FineStampHandledAtOnce", 1, 500'000, 0, 0},
                             PressCase{"FineStampHandledLate", 1, 500'000, 40, 0},
                             // A 16 ms step: handled within the step, the clock's millisecond.
                             PressCase{"CoarseStampHandledAtOnce", 16, 500'000, 3, 3},
                             PressCase{"CoarseStampHandledAtTheStepsEnd", 16, 500'000, 15, 15},
                             // Handled later, the step's last millisecond.
                             PressCase{"CoarseStampHandledLate", 16, 500'000, 90, 15},
                             // Older than the map trusts: the handling time.
                             PressCase{"StaleStamp", 1, 500'000, 1'500, 1'500}),
                         [](const testing::TestParamInfo<PressCase>& info) {
                             return info.param.name;
                         });

// A press every second, each handled 5 ms after its message time, where
// the start-up reading had 0 ms: after 20 seconds the map's estimate rises
// by 5 ms.
TEST(MessageTimes, HoldsTheOffsetThroughARunOfPresses) {
    MessageTimes times(1);
    constexpr std::uint32_t kStart = 100'000;
    times.Learn({kStart, kOffset + kStart});
    for (std::uint32_t second = 1; second <= 30; ++second) {
        const std::uint32_t message = kStart + second * 1'000;
        EXPECT_EQ(times.PressTime(message, kOffset + message + 5), kOffset + message)
            << "second " << second;
    }
    // After a pause longer than a sample's gap, the new offset holds.
    const std::uint32_t later = kStart + 33'000;
    EXPECT_EQ(times.PressTime(later, kOffset + later + 5), kOffset + later + 5);
}

TEST(MessageTimes, FollowsAFallAtOnce) {
    MessageTimes times(1);
    constexpr std::uint32_t kStart = 100'000;
    times.Learn({kStart, kOffset + kStart});
    EXPECT_EQ(times.PressTime(kStart + 500, kOffset + kStart + 502), kOffset + kStart + 500);
    // Handled sooner than the estimate allows: the clock was set back by
    // 3 ms, and this press and the next take the new offset.
    EXPECT_EQ(times.PressTime(kStart + 1'000, kOffset + kStart + 997), kOffset + kStart + 997);
    EXPECT_EQ(times.PressTime(kStart + 1'500, kOffset + kStart + 1'499), kOffset + kStart + 1'497);
}

TEST(MessageTimes, FollowsTheMessageClockRoundItsWrap) {
    MessageTimes times(1);
    constexpr std::uint32_t kBeforeWrap = 0xFFFF'FF00;
    times.Learn({kBeforeWrap, kOffset});
    // 0x100 ms after the last reading, the counter has wrapped to 0.
    EXPECT_EQ(times.PressTime(0x20, kOffset + 0x120 + 7), kOffset + 0x120);
}

// A counter that steps stepMs every stepMs, on a microsecond clock that moves
// on by 50 µs at every reading.
struct SteppingCounter {
    std::int64_t stepMs;
    std::int64_t now = 1'000'000'123;

    std::int64_t Microseconds() { return now += 50; }
    std::uint32_t Counter() const {
        return static_cast<std::uint32_t>(now / 1'000 / stepMs * stepMs);
    }
};

TEST(MessageTimes, MeasuresTheCountersStep) {
    for (const std::int64_t step : {1, 10, 16}) {
        SteppingCounter counter{step};
        const CounterStep measured = MeasureCounterStep(
            [&] { return counter.Counter(); }, [&] { return counter.Microseconds(); }, 100'000, 4);
        EXPECT_EQ(measured.stepMs, step);
        ASSERT_EQ(measured.readings.size(), 4U);
        for (const EventClockReading& reading : measured.readings) {
            // Read the moment it stepped: the local clock just past the step.
            EXPECT_EQ(reading.seenAt, static_cast<std::int64_t>(reading.eventTime));
        }
    }
}

TEST(MessageTimes, TakesTheSmallestFullStep) {
    // 15 and 16 ms in turn, as Windows' 15.625 ms timer steps its tick count;
    // the first move, from part of the way through a step, does not count.
    const std::vector<std::uint32_t> values = {100, 100, 109, 109, 125, 125, 140, 140, 156};
    std::size_t next = 0;
    std::int64_t now = 0;
    const CounterStep measured =
        MeasureCounterStep([&] { return values[std::min(next++, values.size() - 1)]; },
                           [&] { return now += 10; }, 100'000, 4);
    EXPECT_EQ(measured.stepMs, 15);
    EXPECT_EQ(measured.readings.size(), 4U);
}

TEST(MessageTimes, AssumesTheSystemTimersStepForACounterThatStandsStill) {
    std::int64_t now = 0;
    const CounterStep measured =
        MeasureCounterStep([] { return 42U; }, [&] { return now += 1'000; }, 100'000, 4);
    EXPECT_EQ(measured.stepMs, kAssumedCounterStepMs);
    EXPECT_TRUE(measured.readings.empty());
}

} // namespace

} // namespace pulmetra
