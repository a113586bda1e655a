// SPDX-License-Identifier: GPL-3.0-or-later
#include "jackout/MidiClockSchedule.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

namespace pulmetra {

namespace {

// A byte where it went out, in frames from the server's start.
struct Sent {
    std::int64_t frame = 0;
    std::uint8_t status = 0;
};

// Runs cycles of `period` frames from `from` until `until`, as a server does.
std::vector<Sent> Cycles(MidiClockSchedule& schedule, std::int64_t from, std::int64_t until,
                         std::uint32_t period) {
    std::vector<Sent> sent;
    std::array<MidiClockSchedule::Event, 256> events{};
    for (std::int64_t first = from; first < until; first += period) {
        const std::size_t count = schedule.Cycle(first, period, events);
        for (std::size_t i = 0; i < count; ++i) {
            EXPECT_LT(events[i].offset, period);
            sent.push_back({first + events[i].offset, events[i].status});
        }
    }
    return sent;
}

std::vector<std::int64_t> Clocks(const std::vector<Sent>& sent) {
    std::vector<std::int64_t> clocks;
    for (const Sent& byte : sent) {
        if (byte.status == MidiClockSchedule::kClock) {
            clocks.push_back(byte.frame);
        }
    }
    return clocks;
}

// Beat 7 (the eighth tap) at frame 5,800.
constexpr FrameGrid kAt120{5'800, 7, 24'000};

struct SpacingCase {
    const char* name;
    double framesPerBeat;
    std::uint32_t period;
    std::int32_t beatsPerBar;
};

class ClockSpacingTest : public testing::TestWithParam<SpacingCase> {};

// Every clock at its own frame on the grid, whatever the period: Start once,
// with the first clock, on the first downbeat after the sample.
TEST_P(ClockSpacingTest, EachClockFallsOnTheGrid) {
    const SpacingCase& c = GetParam();
    const FrameGrid grid{5'800, 7, c.framesPerBeat};
    MidiClockSchedule schedule;
    schedule.Follow(grid, 10'000, c.beatsPerBar);
    const std::vector<Sent> sent = Cycles(schedule, 10'000, 2'000'000, c.period);
    ASSERT_GE(sent.size(), 2U);
    EXPECT_EQ(sent[0].status, MidiClockSchedule::kStart);
    EXPECT_EQ(sent[1].status, MidiClockSchedule::kClock);
    EXPECT_EQ(sent[0].frame, sent[1].frame);
    const std::int64_t downbeat = grid.FirstBeatFrom(10'000);
    const std::int64_t first =
        (downbeat + c.beatsPerBar - 1) / c.beatsPerBar * c.beatsPerBar; // beats are positive here
    const std::vector<std::int64_t> clocks = Clocks(sent);
    ASSERT_GT(clocks.size(), 24U * 10);
    for (std::size_t k = 0; k < clocks.size(); ++k) {
        const double ideal = grid.FrameOf(first) + static_cast<double>(k) * c.framesPerBeat / 24;
        ASSERT_LE(std::abs(static_cast<double>(clocks[k]) - ideal), 0.5) << "clock " << k;
    }
    EXPECT_EQ(sent.size(), clocks.size() + 1); // one Start, nothing else
}

INSTANTIATE_TEST_SUITE_P(Cases, ClockSpacingTest,
                         testing::Values(SpacingCase{"At120BpmIn1024FrameCycles", 24'000, 1'024, 4},
                                         SpacingCase{"At120BpmIn256FrameCycles", 24'000, 256, 4},
                                         // 97.3 BPM at 48 kHz: 29,599.18 frames a beat.
                                         SpacingCase{"AtAFractionalBeatIn2048FrameCycles",
                                                     60.0 * 48'000 / 97.3, 2'048, 4},
                                         SpacingCase{"AtTheFastestTempoIn8192FrameCycles",
                                                     60.0 * 48'000 / 999, 8'192, 4},
                                         SpacingCase{"InThreeFour", 24'000, 1'024, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

// A new tempo takes over where the beat under way ends: that beat keeps
// its clocks, the next runs to the new grid's beat at least half a beat
// on, and from there each beat is the new grid's.
TEST(MidiClockSchedule, ATempoChangeTakesOverOnABeat) {
    MidiClockSchedule schedule;
    schedule.Follow(kAt120, 0, 4);
    // Beat 8 (a downbeat) at 29,800 starts the clock; 100 BPM comes at
    // frame 40,000, in the beat from 29,800 to 53,800.
    std::vector<Sent> sent = Cycles(schedule, 0, 40'960, 1'024);
    const FrameGrid at100{100'000, 20, 28'800};
    schedule.Follow(at100, 40'960, 4);
    const std::vector<Sent> later = Cycles(schedule, 40'960, 400'000, 1'024);
    sent.insert(sent.end(), later.begin(), later.end());
    const std::vector<std::int64_t> clocks = Clocks(sent);
    ASSERT_GT(clocks.size(), 24U * 5);
    // Every 24th clock is a beat: 29,800 and 53,800 on the old grid; then
    // the new grid's first beat at least 14,400 frames after 53,800, which
    // is 71,200 (its beat 19); then on at 28,800.
    const std::vector<double> beats = {29'800, 53'800, 71'200, 100'000, 128'800};
    for (std::size_t b = 0; b + 1 < beats.size(); ++b) {
        for (std::size_t i = 0; i < 24; ++i) {
            const double ideal = beats[b] + (beats[b + 1] - beats[b]) * static_cast<double>(i) / 24;
            EXPECT_LE(std::abs(static_cast<double>(clocks[b * 24 + i]) - ideal), 0.5)
                << "beat " << b << ", clock " << i;
        }
    }
    EXPECT_EQ(std::count_if(sent.begin(), sent.end(),
                            [](const Sent& s) { return s.status == MidiClockSchedule::kStart; }),
              1);
}

// A cycle that runs late sends what fell before it at once, so that a
// receiver's count of clocks holds; a whole beat missed is gone.
TEST(MidiClockSchedule, ACycleThatRunsLate) {
    MidiClockSchedule schedule;
    schedule.Follow(kAt120, 0, 4);
    std::array<MidiClockSchedule::Event, 256> events{};
    std::size_t count = schedule.Cycle(29'696, 1'024, events); // 29,800: Start and a clock
    ASSERT_EQ(count, 2U);
    // The next cycle comes 2,500 frames on: the clocks at 30,800, 31,800
    // and 32,800 were due; those before the cycle go at its start.
    count = schedule.Cycle(32'196, 1'024, events);
    ASSERT_EQ(count, 3U);
    EXPECT_EQ(events[0], (MidiClockSchedule::Event{0, MidiClockSchedule::kClock}));
    EXPECT_EQ(events[1], (MidiClockSchedule::Event{0, MidiClockSchedule::kClock}));
    EXPECT_EQ(events[2], (MidiClockSchedule::Event{604, MidiClockSchedule::kClock}));
    // Then two beats are skipped: the clock goes on from the beat it is in.
    count = schedule.Cycle(29'800 + 3 * 24'000 + 500, 1'024, events);
    ASSERT_EQ(count, 2U);
    EXPECT_EQ(events[0], (MidiClockSchedule::Event{0, MidiClockSchedule::kClock}));
    EXPECT_EQ(events[1], (MidiClockSchedule::Event{500, MidiClockSchedule::kClock}));
}

// Moved with its grid (a new server, frames from 0): the count goes on.
TEST(MidiClockSchedule, MovesWithTheGrid) {
    MidiClockSchedule schedule;
    schedule.Follow(kAt120, 0, 4);
    const std::vector<Sent> before = Cycles(schedule, 29'696, 29'696 + 10 * 1'024, 1'024);
    ASSERT_EQ(Clocks(before).back(), 39'800);
    // The same grid 1,000,000 frames earlier on the new server's count.
    schedule.Move({5'800 - 1'000'000, 7, 24'000});
    const std::vector<Sent> after =
        Cycles(schedule, 39'936 - 1'000'000, 39'936 - 1'000'000 + 2'048, 1'024);
    ASSERT_FALSE(Clocks(after).empty());
    EXPECT_EQ(Clocks(after).front(), 40'800 - 1'000'000);
}

TEST(MidiClockSchedule, StopGoesOnQuittingAndNothingAfter) {
    MidiClockSchedule schedule;
    std::array<MidiClockSchedule::Event, 256> events{};
    schedule.Quit();
    EXPECT_EQ(schedule.Cycle(0, 1'024, events), 0U) << "never started: no Stop";

    MidiClockSchedule running;
    running.Follow(kAt120, 0, 4);
    Cycles(running, 0, 40'000, 1'024);
    running.Quit();
    ASSERT_EQ(running.Cycle(40'960, 1'024, events), 1U);
    EXPECT_EQ(events[0], (MidiClockSchedule::Event{0, MidiClockSchedule::kStop}));
    EXPECT_TRUE(running.Stopped());
    EXPECT_EQ(running.Cycle(41'984, 1'024, events), 0U);
}

} // namespace

} // namespace pulmetra
