// SPDX-License-Identifier: GPL-3.0-or-later
#include "jackout/ClickTrain.h"

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

namespace pulmetra {

namespace {

struct Click {
    std::int64_t frame = 0;
    float level = 0;
};

// Renders cycles of `period` frames from `from` to `until` and finds each
// click where its first sound is, after silence.
std::vector<Click> Heard(ClickTrain& train, const ClickSound& sound, std::int64_t from,
                         std::int64_t until, std::uint32_t period,
                         std::int64_t silenceAt = INT64_MAX) {
    std::vector<Click> clicks;
    std::vector<float> cycle(period);
    // A click begins after this much silence; its tone never stays at 0.
    constexpr std::int64_t kGap = 100;
    std::int64_t quietSince = from - kGap - 1;
    for (std::int64_t first = from; first < until; first += period) {
        if (first >= silenceAt) {
            train.Silence();
            silenceAt = INT64_MAX;
        }
        train.Render(first, cycle, sound);
        for (std::uint32_t i = 0; i < period; ++i) {
            const std::int64_t frame = first + i;
            if (cycle[i] == 0.0F) {
                continue;
            }
            if (frame - quietSince > kGap) {
                clicks.push_back({frame, std::abs(cycle[i])});
            }
            quietSince = frame;
        }
    }
    return clicks;
}

// Beat 7 (the eighth tap) at frame 5,800, 120 BPM at 48 kHz.
constexpr FrameGrid kGrid{5'800, 7, 24'000};

TEST(ClickTrain, ClicksOnEachBeatForTheBarsAsked) {
    const ClickSound sound = ClickSound::Made(48'000);
    ClickTrain train;
    // The sample ended at 10,000: beat 8 (a downbeat) is the first, then
    // two bars; the rest of a bar under way would come first.
    train.Follow(kGrid, 10'000, 4, 2);
    const std::vector<Click> clicks = Heard(train, sound, 10'000, 1'000'000, 1'000);
    ASSERT_EQ(clicks.size(), 8U);
    for (std::size_t k = 0; k < clicks.size(); ++k) {
        EXPECT_EQ(clicks[k].frame, 29'800 + static_cast<std::int64_t>(k) * 24'000) << k;
        // Loudest on its first frame, the accent on each bar's first beat.
        EXPECT_FLOAT_EQ(clicks[k].level, k % 4 == 0 ? 0.9F : 0.5F) << k;
    }
    EXPECT_FALSE(train.Clicking());
}

TEST(ClickTrain, TheRestOfTheBarUnderWayFirst) {
    const ClickSound sound = ClickSound::Made(48'000);
    ClickTrain train;
    // Ended after beat 9: beats 10 and 11 finish its bar, then one bar.
    train.Follow(kGrid, 60'000, 4, 1);
    const std::vector<Click> clicks = Heard(train, sound, 60'000, 1'000'000, 1'024);
    ASSERT_EQ(clicks.size(), 6U);
    EXPECT_EQ(clicks.front().frame, 5'800 + 3 * 24'000);
    EXPECT_FLOAT_EQ(clicks[2].level, 0.9F); // beat 12
}

// The next sample's first tap ends the clicks: the one sounding dies away.
TEST(ClickTrain, TheNextSampleSilencesIt) {
    const ClickSound sound = ClickSound::Made(48'000);
    ClickTrain train;
    train.Follow(kGrid, 10'000, 4, 8);
    const std::vector<Click> clicks =
        Heard(train, sound, 10'000, 1'000'000, 1'000, 29'800 + 24'000 + 500);
    ASSERT_EQ(clicks.size(), 2U);
    EXPECT_EQ(clicks[1].frame, 53'800);
}

// A fractional beat length: each click on its beat's nearest frame, 1 frame
// either side of the even spacing at most, over periods that do not
// divide the beat.
TEST(ClickTrain, ClicksKeepToTheFramesOverALongRun) {
    const ClickSound sound = ClickSound::Made(44'100);
    const FrameGrid grid{1'000, 0, 60.0 * 44'100 / 97.3};
    ClickTrain train;
    train.Follow(grid, 1'000, 4, 999);
    const std::vector<Click> clicks = Heard(train, sound, 1'000, 1'000 + 200 * 27'194, 2'048);
    ASSERT_GE(clicks.size(), 190U);
    for (std::size_t k = 0; k < clicks.size(); ++k) {
        EXPECT_EQ(clicks[k].frame, std::llround(grid.FrameOf(static_cast<std::int64_t>(k)))) << k;
    }
}

} // namespace

} // namespace pulmetra
