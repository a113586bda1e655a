// SPDX-License-Identifier: GPL-3.0-or-later
#include "capture/LiveTempo.h"

#include "capture/TapCapture.h"
#include "tests/support/FakeClock.h"
#include "tests/support/RecordingDisplay.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <initializer_list>
#include <optional>

namespace pulmetra {

namespace {

// The engine on a fake clock with the live tempo as its observer.
class LiveTempoTest : public testing::Test {
protected:
    // The observer has to be attached before the first tick, or the estimate would miss the start
    // of the sample.
    LiveTempoTest() { FEngine.SetObserver(&FTempo); }

    void TicksAt(std::initializer_list<std::int64_t> offsets) {
        for (const std::int64_t offset : offsets) {
            FClock.SetOffset(offset);
            FEngine.TickCommand();
        }
    }
    void PollAt(std::int64_t offset) {
        FClock.SetOffset(offset);
        FEngine.TimerPoll();
    }
    // -1.0 stands for no estimate, so a comparison fails plainly instead of reading an empty
    // optional.
    double Bpm() const { return FTempo.Estimate() ? FTempo.Estimate()->bpm : -1.0; }

    FakeClock FClock;
    RecordingDisplay FDisplay{RecordingDisplay::Events::Dropped};
    // Declared before the engine, which holds a pointer to it: members are destroyed in reverse
    // order, so the observer outlives the engine.
    LiveTempo FTempo;
    TapCapture FEngine{FDisplay, FClock.Source(), "."};
};

TEST_F(LiveTempoTest, AnEstimateFromTheThirdTickUntilTheSampleEnds) {
    TicksAt({0, 500});
    EXPECT_FALSE(FTempo.Ready());
    EXPECT_EQ(FTempo.Estimate(), std::nullopt);
    TicksAt({1000});
    ASSERT_TRUE(FTempo.Ready());
    // Two intervals of 500 ms: 60,000 / 500 = 120 beats a minute.
    EXPECT_DOUBLE_EQ(Bpm(), 120.0);
    EXPECT_DOUBLE_EQ(FTempo.Estimate()->halfWidthBpm, 0.0);
    TicksAt({1400});
    EXPECT_GT(FTempo.Estimate()->halfWidthBpm, 0.0) << "uneven ticks widen the interval";

    // The last tick was at 1400, so this poll sees a gap of 1600 ms; the one at 3401 sees 2001,
    // one more than the limit of 2000.
    PollAt(3000);
    EXPECT_TRUE(FTempo.Ready()) << "still within the gap";
    PollAt(3401);
    EXPECT_FALSE(FEngine.Capturing());
    EXPECT_FALSE(FTempo.Ready());
    EXPECT_EQ(FTempo.Estimate(), std::nullopt);
}

TEST_F(LiveTempoTest, TheNextSampleStartsAfresh) {
    TicksAt({0, 500, 1000});
    PollAt(3001);
    TicksAt({5000, 5400});
    EXPECT_FALSE(FTempo.Ready()) << "two ticks of the new sample are not enough";
    // Three ticks 400 ms apart give 60,000 / 400 = 150.
    TicksAt({5800});
    ASSERT_TRUE(FTempo.Ready());
    EXPECT_DOUBLE_EQ(Bpm(), 150.0) << "none of the earlier sample's ticks count";
}

TEST_F(LiveTempoTest, TicksWithinOneMsAreReadyWithoutATempo) {
    // Three ticks are enough to be ready, but a span of 0 ms gives no rate, so callers must check
    // the estimate as well as Ready().
    TicksAt({0, 0, 0});
    EXPECT_TRUE(FTempo.Ready());
    EXPECT_EQ(FTempo.Estimate(), std::nullopt);
}

} // namespace

} // namespace pulmetra
