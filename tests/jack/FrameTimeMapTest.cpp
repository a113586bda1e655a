// SPDX-License-Identifier: GPL-3.0-or-later
#include "jack/FrameTimeMap.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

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

// The cycles of a 48 kHz server as JACK times them: 256 frames each, exact
// in frames, their start times off the true line by up to +-jitterUs, as
// JACK's own estimate wanders.
class JitteryCycles {
public:
    static constexpr std::uint32_t kFrames = 256;

    JitteryCycles(std::uint32_t firstFrame, std::int64_t jitterUs)
        : FFirstFrame(firstFrame), FJitterUs(jitterUs) {}

    JackCycle Next() {
        FSeed = FSeed * 6'364'136'223'846'793'005ULL + 1'442'695'040'888'963'407ULL;
        const auto noise = static_cast<std::int64_t>(
                               (FSeed >> 33) % static_cast<std::uint64_t>(2 * FJitterUs + 1)) -
                           FJitterUs;
        const std::uint64_t start = TrueUsecs(FFramesRun) + static_cast<std::uint64_t>(noise);
        const JackCycle cycle{FFirstFrame + static_cast<std::uint32_t>(FFramesRun), start,
                              start + 5'333, kFrames, 5'333.3};
        FFramesRun += kFrames;
        return cycle;
    }

    // Where a frame truly lies, counted from the first.
    static std::uint64_t TrueUsecs(std::uint64_t framesIn) {
        return 1'000'000'000 + framesIn * 1'000'000 / 48'000;
    }
    std::uint64_t FramesRun() const { return FFramesRun; }
    std::uint32_t FirstFrame() const { return FFirstFrame; }

private:
    std::uint32_t FFirstFrame;
    std::int64_t FJitterUs;
    std::uint64_t FFramesRun = 0;
    std::uint64_t FSeed = 1;
};

TEST(CycleClockTest, NotesEvenInFramesComeOutEvenInTime) {
    // Past 2^32 frames on the way, as after a day at 48 kHz.
    JitteryCycles cycles(0xFFFF'0000, 30);
    CycleClock clock;
    constexpr std::uint64_t kNoteFrames = 24'000; // 500 ms
    std::vector<std::uint64_t> notes;
    while (cycles.FramesRun() < std::uint64_t{48'000} * 60) {
        const JackCycle cycle = cycles.Next();
        clock.Observe(cycle);
        const std::uint64_t framesIn = cycles.FramesRun() - JitteryCycles::kFrames;
        const std::uint64_t note = (framesIn + kNoteFrames - 1) / kNoteFrames * kNoteFrames;
        // The notes of the last 30 s, once the loop has settled.
        if (note < framesIn + JitteryCycles::kFrames && framesIn >= std::uint64_t{48'000} * 30) {
            notes.push_back(
                clock.FrameUsecs(cycles.FirstFrame() + static_cast<std::uint32_t>(note)));
        }
    }
    ASSERT_EQ(notes.size(), 60U);
    for (std::size_t i = 1; i < notes.size(); ++i) {
        // JACK's own times would give 500 ms +-60 us.
        EXPECT_NEAR(static_cast<double>(notes[i] - notes[i - 1]), 500'000.0, 3.0) << "note " << i;
    }
}

TEST(CycleClockTest, ACycleFarOffTheLineStartsAfresh) {
    JitteryCycles cycles(0, 0);
    CycleClock clock;
    for (int i = 0; i < 1'000; ++i) {
        clock.Observe(cycles.Next());
    }
    // The server ran 5 ms late, or was stopped a while.
    JackCycle late = cycles.Next();
    late.startUsecs += 5'000;
    late.nextUsecs += 5'000;
    clock.Observe(late);
    EXPECT_EQ(clock.FrameUsecs(late.firstFrame), late.startUsecs);
    // A cycle that does not follow on in frames: a new server.
    const JackCycle restarted{12, 7'000'000'000, 7'000'005'333, 256, 5'333.3};
    clock.Observe(restarted);
    EXPECT_EQ(clock.FrameUsecs(12), 7'000'000'000U);
    EXPECT_EQ(clock.FrameUsecs(12 + 128), 7'000'002'667U);
}

// A server stalled (stopped, a machine suspended) and what follows: the
// cycles as JACK reports them, against when they truly began. 1,024 frames
// at 48 kHz; the callback runs 100 us into its cycle, or as soon as it can.
struct StallCase {
    const char* name;
    double stallUs;
    // Resumed with the cycles it missed run at once, on their old times;
    // else with the next cycle at the time it resumes.
    bool burst;
    // The frames it skips on resuming (0: it goes on in frames).
    std::uint32_t skippedFrames;
    // JACK's reported start less the true one, for the k-th cycle after
    // the stall, and its smoothed length.
    std::int64_t (*startError)(int k);
    double (*periodUsecs)(int k);
    // How far any cycle after the stall may be mapped from its truth.
    double toleranceUs;
};

constexpr double kStallPeriodUs = 1'024 * 1e6 / 48'000;

class CycleClockStallTest : public testing::TestWithParam<StallCase> {};

TEST_P(CycleClockStallTest, TheLineIsRightFromTheFirstCycleAfter) {
    const StallCase& c = GetParam();
    CycleClock clock;
    std::uint32_t frame = 0;
    double trueStart = 1e9; // us
    const auto observe = [&](std::int64_t error, double period, double called) {
        const auto start = static_cast<std::uint64_t>(std::llround(trueStart) + error);
        clock.Observe({frame, start, start + static_cast<std::uint64_t>(period), 1'024, period,
                       static_cast<std::uint64_t>(std::llround(called)), 48'000});
    };
    for (int i = 0; i < 500; ++i) {
        observe(0, kStallPeriodUs, trueStart + 100);
        frame += 1'024;
        trueStart += kStallPeriodUs;
    }
    const double resumedAt = trueStart + c.stallUs;
    if (!c.burst) {
        trueStart = resumedAt;
        frame += c.skippedFrames;
    }
    for (int k = 0; k < 1'000; ++k) {
        const double called = std::max(trueStart + 100, resumedAt + k * 50.0);
        observe(c.startError(k), c.periodUsecs(k), called);
        ASSERT_NEAR(static_cast<double>(clock.FrameUsecs(frame)), trueStart, c.toleranceUs)
            << "cycle " << k << " after the stall";
        frame += 1'024;
        trueStart += kStallPeriodUs;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CycleClockStallTest,
    testing::Values(
        // As jackd2 did here after 5 s stopped: the first cycle's start is
        // right, the next ones seconds off, swinging back past the truth
        // over 15 s, with the length lost too.
        StallCase{
            "TheServerLosesItsTime", 5e6, false, 0,
            [](int k) -> std::int64_t {
                return k == 0 ? 0
                              : static_cast<std::int64_t>(-4.88e6 * std::exp(-k / 250.0) *
                                                          std::cos(k / 120.0));
            },
            [](int k) { return k == 0 ? 22'742.7 : 21'333.3 + 38'000 * std::exp(-k / 250.0); },
            150},
        // 100 ms stopped, then the five cycles it missed at once, each on
        // its own time: late callbacks of cycles on the line.
        StallCase{"MissedCyclesRunInABurst", 100e3, true, 0, [](int) -> std::int64_t { return 0; },
                  [](int) { return kStallPeriodUs; }, 5},
        // It resumes past the frames it missed, its times right.
        StallCase{"AJumpInTheFrameCount", 5e6, false, 240'000,
                  [](int) -> std::int64_t { return 0; }, [](int) { return kStallPeriodUs; }, 5}),
    [](const testing::TestParamInfo<StallCase>& info) { return info.param.name; });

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

namespace pulmetra {

namespace {

// Taps as the process callback stamped them, and what the line makes of them.
struct LineTap {
    std::uint32_t frame;
    std::int64_t mappedUs;
    std::int64_t expectedUs;
};

struct LineCase {
    std::string name;
    std::vector<LineTap> taps;
};

class FrameLineTest : public testing::TestWithParam<LineCase> {};

TEST_P(FrameLineTest, SpacesTheTapsOfASampleByTheirFrames) {
    FrameLine line;
    for (std::size_t i = 0; i < GetParam().taps.size(); ++i) {
        const LineTap& tap = GetParam().taps[i];
        EXPECT_EQ(line.LocalUs(tap.frame, tap.mappedUs, 48'000), tap.expectedUs) << "tap " << i;
    }
}

constexpr std::int64_t kT = 1'765'800'000'000'000; // a local time in us

INSTANTIATE_TEST_SUITE_P(
    Taps, FrameLineTest,
    testing::Values(
        // 24,000 frames are 500 ms, whatever each cycle's time said.
        LineCase{"JitteryCyclesComeOutEven",
                 {{1'000, kT + 20, kT + 20},
                  {25'000, kT + 500'000 - 300, kT + 500'020},
                  {49'000, kT + 1'000'000 + 900, kT + 1'000'020},
                  {73'000, kT + 1'500'000 - 1'979, kT + 1'500'020}}},
        LineCase{"AFrameCounterThatWraps",
                 {{0xFFFF'F000, kT, kT}, {0xFFFF'F000 + 48'000, kT + 1'000'050, kT + 1'000'000}}},
        // Off the line by more than 2 ms: the line starts again there.
        LineCase{"ATapThatStraysStartsTheLineAgain",
                 {{0, kT, kT},
                  {24'000, kT + 502'001, kT + 502'001},
                  {48'000, kT + 1'002'500, kT + 1'002'001}}},
        // A new sample may start after 2 s without taps: from its own time.
        LineCase{"AGapStartsTheLineAgain",
                 {{0, kT, kT},
                  {120'000, kT + 2'500'400, kT + 2'500'400},
                  {144'000, kT + 3'000'000, kT + 3'000'400}}},
        // A new server counts frames from 0 again; a clock set back.
        LineCase{"ANewServerOrAClockSetBack",
                 {{5'000'000, kT, kT},
                  {100, kT + 400'000, kT + 400'000},
                  {24'100, kT + 300'000, kT + 300'000}}}),
    [](const testing::TestParamInfo<LineCase>& info) { return info.param.name; });

} // namespace

} // namespace pulmetra
