// SPDX-License-Identifier: GPL-3.0-or-later
#include "chart/ChartLayout.h"

#include <gtest/gtest.h>
#include <vector>

namespace pulmetra {

namespace {

// The count wanted is an aim, not a limit: the first case asks for 5 and gets 6. A smallestStep of
// 0 sets no lower bound, while 1 keeps ticks on whole taps, so 1 to 3 gives three ticks though 10
// are wanted.
struct TicksCase {
    const char* name;
    double lowest;
    double highest;
    int wanted;
    double smallestStep;
    std::vector<double> ticks;
};

class AxisTicksTest : public testing::TestWithParam<TicksCase> {};

TEST_P(AxisTicksTest, GivesRoundSteps) {
    const TicksCase& c = GetParam();
    EXPECT_EQ(AxisTicks(c.lowest, c.highest, c.wanted, c.smallestStep), c.ticks);
}

// Ticks are multiples of the step and need not touch the ends: 483 to 517 in tens starts at 490. A
// range of no width has none.
INSTANTIATE_TEST_SUITE_P(
    Ranges, AxisTicksTest,
    testing::Values(TicksCase{"Twos", 0, 10, 5, 0, {0, 2, 4, 6, 8, 10}},
                    TicksCase{"FivesAcrossZero", -7, 7, 3, 0, {-5, 0, 5}},
                    TicksCase{"FromAnOddStart", 483, 517, 3, 0, {490, 500, 510}},
                    TicksCase{"TapsNeverBetweenTaps", 1, 3, 10, 1, {1, 2, 3}},
                    TicksCase{
                        "Thousands", 1, 100'000, 4, 1, {20'000, 40'000, 60'000, 80'000, 100'000}},
                    TicksCase{"NoRange", 5, 5, 4, 0, {}}),
    [](const testing::TestParamInfo<TicksCase>& info) { return info.param.name; });

// Every deviation and interval, the tact and its band lie inside their
// panel, and the deviations' zero is in the middle.
TEST(ChartLayout, FitsEveryValueInItsPanel) {
    ChartData data;
    data.deviationsMs = {0, -30, 12, 4};
    data.intervalsMs = {470, 542, 492};
    data.tactMs = 501;
    data.tactBand = TactBand{440, 580};
    const ChartLayout layout = LayOutChart(data, 800, 600);
    // A tap may sit on the left or right edge, but a value must stay clear of the top and bottom.
    const auto inside = [](const PanelScale& panel, double tap, double value) {
        const double x = panel.X(tap);
        const double y = panel.Y(value);
        return x >= panel.plot.x && x <= panel.plot.x + panel.plot.width && y > panel.plot.y &&
               y < panel.plot.y + panel.plot.height;
    };
    for (std::size_t i = 0; i < data.deviationsMs.size(); ++i) {
        EXPECT_TRUE(inside(layout.deviations, static_cast<double>(i + 1), data.deviationsMs[i]));
    }
    for (std::size_t i = 0; i < data.intervalsMs.size(); ++i) {
        // Interval i ends at tap i + 2, counted from 1.
        EXPECT_TRUE(inside(layout.intervals, static_cast<double>(i + 2), data.intervalsMs[i]));
    }
    // The band reaches past the intervals' own 470 to 542, so the scale must take it in as well.
    for (const double tact : {501.0, 440.0, 580.0}) {
        EXPECT_TRUE(inside(layout.intervals, 2, tact));
    }
    const PanelScale& deviations = layout.deviations;
    // The deviations run from -30 to 12, so zero is central only if the scale is symmetric.
    EXPECT_DOUBLE_EQ(deviations.Y(0), deviations.plot.y + deviations.plot.height / 2);
    EXPECT_LT(deviations.plot.y + deviations.plot.height, layout.intervals.plot.y);
    EXPECT_LE(layout.intervals.plot.y + layout.intervals.plot.height, 600);
}

} // namespace

} // namespace pulmetra
