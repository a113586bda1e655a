// SPDX-License-Identifier: GPL-3.0-or-later
#include "jack/FrameTimeMap.h"

#include <array>
#include <gtest/gtest.h>

namespace pulmetra {

namespace {

// A local time in microseconds, late 2025.
constexpr std::int64_t kLocalUs = 13'400'000'000'000'000;
constexpr std::int64_t kLocalMs = kLocalUs / 1000;
// 1,024 frames at 48 kHz.
constexpr std::uint64_t kPeriodUs = 21'333;

struct FrameCase {
    const char* name;
    JackCycle cycle;
    std::uint32_t frame;
    ClockReading reading; // both clocks read together
    std::int64_t localMs;
};

class FrameTimeMapTest : public testing::TestWithParam<FrameCase> {};

TEST_P(FrameTimeMapTest, PutsTheFrameOnTheLocalClock) {
    const FrameCase& c = GetParam();
    JackClockBridge bridge;
    bridge.Resync(std::array{c.reading});
    ASSERT_TRUE(bridge.Synced());
    EXPECT_EQ(bridge.LocalMs(CycleFrameUsecs(c.cycle, c.frame)), c.localMs);
}

constexpr JackCycle kCycle{1'000, 5'000'000, 5'000'000 + kPeriodUs, 1'024};
constexpr ClockReading kAtCycleStart{kLocalUs, 5'000'000, kLocalUs};

INSTANTIATE_TEST_SUITE_P(
    Frames, FrameTimeMapTest,
    testing::Values(FrameCase{"FirstFrameIsTheCycleStart", kCycle, 1'000, kAtCycleStart, kLocalMs},
                    // 1,023/1,024 of 21,333 us.
                    FrameCase{"LastFrameIsAlmostTheNextCycle", kCycle, 1'000 + 1'023, kAtCycleStart,
                              kLocalMs + 21},
                    // Stamped where it was played, not when the callback got to run.
                    FrameCase{"ACallbackThatRunsLateKeepsTheFrameTime",
                              kCycle,
                              1'512,
                              {kLocalUs + 40'000, 5'040'000, kLocalUs + 40'000},
                              kLocalMs + 10},
                    // A cycle the server measured at 22 ms: frame 512 lies 11 ms in, not
                    // the nominal 10.67.
                    FrameCase{"AMeasuredCycleLengthSetsTheFrames",
                              {1'000, 5'000'000, 5'022'000, 1'024},
                              1'512,
                              kAtCycleStart,
                              kLocalMs + 11},
                    FrameCase{"TheFrameCounterWraps",
                              {0xFFFF'FF00, 5'000'000, 5'000'000 + kPeriodUs, 1'024},
                              0x100,
                              kAtCycleStart,
                              kLocalMs + 10},
                    // JACK counts from boot, the local clock from 1601, 777 us apart here.
                    FrameCase{"ClocksOfDifferentBases",
                              {0, 123'456'789'012, 123'456'789'012 + kPeriodUs, 1'024},
                              120,
                              {kLocalUs + 777, 123'456'789'012, kLocalUs + 777},
                              kLocalMs + 3},
                    // As the local millisecond clock does, not to the nearest.
                    FrameCase{"RoundsDownToTheMillisecond",
                              kCycle,
                              1'000,
                              {kLocalUs + 999, 5'000'000, kLocalUs + 999},
                              kLocalMs}),
    [](const testing::TestParamInfo<FrameCase>& info) { return info.param.name; });

TEST(JackClockBridgeTest, TakesTheTightestReadingAndPassesOverAStep) {
    JackClockBridge bridge;
    EXPECT_FALSE(bridge.Synced());
    const std::array readings{
        ClockReading{kLocalUs, 1'000, kLocalUs + 300},         // 150 us either way
        ClockReading{kLocalUs + 500, 1'400, kLocalUs + 520},   // the tightest: offset +110
        ClockReading{kLocalUs + 900, 1'800, kLocalUs - 5'000}, // the local clock stepped back
    };
    bridge.Resync(readings);
    ASSERT_TRUE(bridge.Synced());
    EXPECT_EQ(bridge.LocalUs(1'400), kLocalUs + 510);

    // Readings that are all out of order leave it as it was.
    bridge.Resync(std::array{ClockReading{kLocalUs, 0, kLocalUs - 1}});
    EXPECT_EQ(bridge.LocalUs(1'400), kLocalUs + 510);
}

} // namespace

} // namespace pulmetra
