// SPDX-License-Identifier: GPL-3.0-or-later
#include "jackout/GridFollower.h"

#include <gtest/gtest.h>
#include <vector>

namespace pulmetra {

namespace {

// Local microseconds, and JACK's clock 5 s in at the first cycle.
constexpr std::int64_t kLocalUs = 13'400'000'000'000'000;
constexpr std::uint64_t kStartUs = 5'000'000;
constexpr std::int64_t kJackMinusLocalUs = static_cast<std::int64_t>(kStartUs) - kLocalUs;

JackCycle CycleOf(std::uint32_t firstFrame, std::uint64_t startUs, std::uint32_t frames,
                  std::uint32_t rate) {
    const double periodUs = frames * 1e6 / rate;
    return {firstFrame, startUs, startUs + static_cast<std::uint64_t>(periodUs), frames, periodUs};
}

struct PlaceCase {
    const char* name;
    std::uint32_t rate;
    // Observed in order; the plan arrives with the first, the server
    // starts anew before each marked so.
    std::vector<JackCycle> cycles;
    std::vector<bool> newServer;
    // Beat 7 of the plan, 100 ms after the first cycle's start.
    double beatFrame;     // where it lies on the last cycle's server
    double framesPerBeat; // at 120 BPM
    bool replaced;        // placed again on the last cycle
};

class GridFollowerTest : public testing::TestWithParam<PlaceCase> {};

TEST_P(GridFollowerTest, PlacesTheTappedBeatOnTheServersFrames) {
    const PlaceCase& c = GetParam();
    GridFollower follower;
    follower.Reset(c.rate);
    for (std::size_t i = 0; i < c.cycles.size(); ++i) {
        if (i > 0 && c.newServer[i]) {
            follower.Reset(c.rate);
        }
        follower.Observe(c.cycles[i], kJackMinusLocalUs);
        if (i == 0) {
            follower.Follow({kLocalUs + 100'000, 7, 120.0});
        }
    }
    ASSERT_TRUE(follower.Grid().has_value());
    const FrameGrid& grid = *follower.Grid();
    // Within a microsecond: the cycles' starts are given to the microsecond.
    constexpr double kMicrosecond = 0.05;
    EXPECT_NEAR(grid.FrameOf(7), c.beatFrame, kMicrosecond);
    EXPECT_DOUBLE_EQ(grid.framesPerBeat, c.framesPerBeat);
    // Every beat on from the frame count alone.
    EXPECT_NEAR(grid.FrameOf(7 + 1'000), c.beatFrame + 1'000 * c.framesPerBeat, kMicrosecond);
    EXPECT_EQ(follower.Replaced(), c.replaced);
}

INSTANTIATE_TEST_SUITE_P(Cases, GridFollowerTest,
                         testing::Values(
                             // 100 ms is 4,800 frames at 48 kHz, 4,410 at 44.1 and 9,600 at 96.
                             PlaceCase{"At48kHz",
                                       48'000,
                                       {CycleOf(1'000, kStartUs, 1'024, 48'000)},
                                       {false},
                                       5'800,
                                       24'000,
                                       false},
                             PlaceCase{"At44100Hz",
                                       44'100,
                                       {CycleOf(1'000, kStartUs, 1'024, 44'100)},
                                       {false},
                                       5'410,
                                       22'050,
                                       false},
                             PlaceCase{"At96kHzIn2048FrameCycles",
                                       96'000,
                                       {CycleOf(0, kStartUs, 2'048, 96'000)},
                                       {false},
                                       9'600,
                                       48'000,
                                       false},
                             // The counter wraps between the cycles; the frames go on past 2^32.
                             PlaceCase{"AcrossTheFrameCountersWrap",
                                       48'000,
                                       {CycleOf(0xFFFF'FC00, kStartUs, 1'024, 48'000),
                                        CycleOf(0, kStartUs + 21'333, 1'024, 48'000),
                                        CycleOf(1'024, kStartUs + 42'666, 1'024, 48'000)},
                                       {false, false, false},
                                       4'294'966'272.0 + 4'800,
                                       24'000,
                                       false},
                             // The second cycle starts 50 ms late: the server's frames fell
                             // behind, so the same moment lies 2,400 frames earlier on them.
                             PlaceCase{"AServerThatRanLate",
                                       48'000,
                                       {CycleOf(1'000, kStartUs, 1'024, 48'000),
                                        CycleOf(2'024, kStartUs + 21'333 + 50'000, 1'024, 48'000)},
                                       {false, false},
                                       5'800 - 2'400,
                                       24'000,
                                       true},
                             // A new server 200 ms on, its frames from 0: the beat lies 100 ms
                             // before its first cycle.
                             PlaceCase{"ANewServer",
                                       48'000,
                                       {CycleOf(1'000, kStartUs, 1'024, 48'000),
                                        CycleOf(0, kStartUs + 200'000, 1'024, 48'000)},
                                       {false, true},
                                       -4'800,
                                       24'000,
                                       true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A plan that comes before JACK's clock has been read waits for it.
TEST(GridFollower, APlanWaitsForTheClocksToBeRead) {
    GridFollower follower;
    follower.Reset(48'000);
    follower.Observe(CycleOf(1'000, kStartUs, 1'024, 48'000), std::nullopt);
    follower.Follow({kLocalUs + 100'000, 7, 120.0});
    EXPECT_FALSE(follower.Grid().has_value());
    follower.Observe(CycleOf(2'024, kStartUs + 21'333, 1'024, 48'000), kJackMinusLocalUs);
    ASSERT_TRUE(follower.Grid().has_value());
    EXPECT_NEAR(follower.Grid()->FrameOf(7), 5'800, 0.5);
    EXPECT_FALSE(follower.Replaced());
}

} // namespace

} // namespace pulmetra
