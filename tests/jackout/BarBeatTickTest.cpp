// SPDX-License-Identifier: GPL-3.0-or-later
#include "jackout/BarBeatTick.h"

#include <cstdint>
#include <gtest/gtest.h>

namespace pulmetra {

namespace {

// 97.3 BPM at 48 kHz, the sample's first tap at frame 1,000,000: 29,599.18
// frames a beat, which no whole count of ticks a cycle follows.
constexpr std::int64_t kFirstTap = 1'000'000;
constexpr std::int64_t kRate = 48'000;
constexpr std::int64_t kCentiBpm = 9'730;
const FrameGrid kGrid{static_cast<double>(kFirstTap), 0, 60.0 * kRate * 100 / kCentiBpm};

// Ticks from the first tap to a frame, in integers: ticks = frames × 1920 ×
// BPM / (60 × rate), rounded down.
std::int64_t DirectTicks(std::int64_t frame) {
    const std::int64_t numerator = (frame - kFirstTap) * 1'920 * kCentiBpm;
    const std::int64_t denominator = 60 * kRate * 100;
    return numerator >= 0 ? numerator / denominator
                          : -((-numerator + denominator - 1) / denominator);
}

std::int64_t TicksOf(const BarBeatTick& at, std::int32_t beatsPerBar) {
    return ((static_cast<std::int64_t>(at.bar) - 1) * beatsPerBar + at.beat - 1) * 1'920 + at.tick;
}

struct PositionCase {
    const char* name;
    std::int64_t frames; // after the first tap
    Meter meter;
    BarBeatTick expected;
};

class BarBeatTickTest : public testing::TestWithParam<PositionCase> {};

TEST_P(BarBeatTickTest, PositionOfAFrame) {
    const PositionCase& c = GetParam();
    const FrameGrid grid{1'000'000, 0, 24'000}; // 120 BPM at 48 kHz
    EXPECT_EQ(PositionAt(grid, 1'000'000 + c.frames, c.meter), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BarBeatTickTest,
    testing::Values(PositionCase{"TheFirstTapIsADownbeat", 0, {4, 4}, {1, 1, 0, 0, 0}},
                    PositionCase{"HalfABeatOn", 12'000, {4, 4}, {1, 1, 960, 0, 0}},
                    PositionCase{"TheSecondBar", 96'000, {4, 4}, {2, 1, 0, 7'680, 0}},
                    PositionCase{"ThreeFour", 102'000, {3, 4}, {2, 2, 480, 5'760, 0}},
                    // A tick is 12.5 frames: 27 frames on is tick 2, which began 2
                    // frames before.
                    PositionCase{"BetweenTicks", 27, {4, 4}, {1, 1, 2, 0, 2}},
                    PositionCase{"BeforeTheFirstTap", -12'000, {4, 4}, {0, 4, 960, -7'680, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// A cycle's position comes from its frame alone: after hours of cycles of a
// length that does not divide the beat, it is still the direct one, and
// bar|beat|tick advances at the tapped tempo.
TEST(BarBeatTick, NothingAddsUpOverHours) {
    constexpr std::int64_t kPeriod = 1'024;
    constexpr std::int64_t kCycles = 600'000; // 3.5 hours
    const Meter meter{4, 4};
    for (std::int64_t cycle = 0; cycle < kCycles; ++cycle) {
        const std::int64_t frame = kFirstTap + cycle * kPeriod;
        const BarBeatTick at = PositionAt(kGrid, frame, meter);
        ASSERT_EQ(TicksOf(at, 4), DirectTicks(frame)) << "cycle " << cycle;
        ASSERT_GE(at.tick, 0);
        ASSERT_LT(at.tick, 1'920);
        ASSERT_LE(at.frameOffset, 16U);
    }
    const std::int64_t last = kFirstTap + (kCycles - 1) * kPeriod;
    const BarBeatTick end = PositionAt(kGrid, last, meter);
    const double beats =
        (static_cast<double>(TicksOf(end, 4)) + end.frameOffset * 1'920 / kGrid.framesPerBeat) /
        1'920;
    const double bpm = beats * 60 * kRate / static_cast<double>(last - kFirstTap);
    EXPECT_NEAR(bpm, 97.3, 1e-6);
}

} // namespace

} // namespace pulmetra
