// SPDX-License-Identifier: GPL-3.0-or-later
#include "win32/FormLayout.h"

#include <gtest/gtest.h>

namespace pulmetra {

namespace {

// Checks the window layout's arithmetic: lengths scaled from 96 dpi, the fixed control rectangles,
// and the spot a frame gets on a screen area. Two tables drive the scaling and placing checks,
// with the inputs of a row beside its expected result. A row's name becomes part of the test's
// name, so within a table the names must be unique and free of spaces.
struct ScaleCase {
    const char* name;
    int pixels;
    int dpi;
    int scaled;
};

class ScaleToDpiTest : public testing::TestWithParam<ScaleCase> {};

TEST_P(ScaleToDpiTest, RoundsAsMulDivDoes) {
    EXPECT_EQ(ScaleToDpi(GetParam().pixels, GetParam().dpi), GetParam().scaled);
}

// Adding a half and truncating would turn -13.75 into -13; the row with -11 pins rounding that
// works on both sides of zero.
INSTANTIATE_TEST_SUITE_P(
    Lengths, ScaleToDpiTest,
    testing::Values(ScaleCase{"SameAt96", 503, 96, 503},
                    // 125 %: 272 x 1.25 = 340 exactly, 503 x 1.25 = 628.75.
                    ScaleCase{"WidthAt120", 272, 120, 340}, ScaleCase{"HeightAt120", 503, 120, 629},
                    // 150 %: 75 x 1.5 = 112.5 goes up, as MulDiv's halves do.
                    ScaleCase{"HalfGoesUp", 75, 144, 113},
                    // 175 %: 503 x 1.75 = 880.25.
                    ScaleCase{"HeightAt168", 503, 168, 880},
                    // A font height of -11 at 125 % is -13.75: away from zero.
                    ScaleCase{"NegativeHalfGoesDown", -11, 120, -14},
                    ScaleCase{"FontAt144", -32, 144, -48}, ScaleCase{"Zero", 0, 240, 0}),
    [](const testing::TestParamInfo<ScaleCase>& info) { return info.param.name; });

TEST(FormLayout, ScalesEveryEdgeOfARectangle) {
    // The factor is 1.5, and no whole length times 1.5 gives 386 or 518 exactly: they are 257 x
    // 1.5 = 385.5 and 345 x 1.5 = 517.5, both rounded up.
    EXPECT_EQ(ScaleToDpi(form_layout::Bounds(form_layout::Control::mmStat), 144),
              (PixelRect{12, 228, 386, 518}));
}

TEST(FormLayout, ControlsLieWithinTheClientArea) {
    for (const form_layout::Control control : form_layout::kControls) {
        const PixelRect bounds = form_layout::Bounds(control);
        EXPECT_GT(bounds.width, 0);
        // Left plus width is one past the last pixel, so a control may end exactly on the client
        // area's edge.
        EXPECT_LE(bounds.left + bounds.width, form_layout::kClientSize.width);
        EXPECT_LE(bounds.top + bounds.height, form_layout::kClientSize.height);
    }
}

struct PlaceCase {
    const char* name;
    PixelRect available;
    PixelPoint wanted;
    PixelSize frame;
    PixelPoint placed;
};

class PlaceWithinTest : public testing::TestWithParam<PlaceCase> {};

TEST_P(PlaceWithinTest, MovesJustInside) {
    const PlaceCase& c = GetParam();
    EXPECT_EQ(PlaceWithin(c.available, c.wanted, c.frame), c.placed);
}

// In OffTheRight the left edge becomes 600 - 278 = 322. A frame taller than its area would start
// at 30 + 700 - 1010 = -280; there the area's own top, 30, wins. The last area ends at -1280 +
// 1280 = 0, so the frame's left is 0 - 278 = -278.
INSTANTIATE_TEST_SUITE_P(
    Screens, PlaceWithinTest,
    testing::Values(
        PlaceCase{"Fits", {0, 0, 1024, 768}, {317, 107}, {278, 532}, {317, 107}},
        // 768 - 660 = 108: one pixel up.
        PlaceCase{"OffTheBottom", {0, 0, 1024, 768}, {317, 107}, {278, 661}, {317, 107}},
        PlaceCase{"OneTooLow", {0, 0, 1024, 768}, {317, 107}, {278, 662}, {317, 106}},
        PlaceCase{"OffTheRight", {0, 0, 600, 800}, {400, 107}, {278, 532}, {322, 107}},
        PlaceCase{"TallerThanTheArea", {0, 30, 1280, 700}, {317, 214}, {550, 1010}, {317, 30}},
        PlaceCase{"AboveAMonitorLeftOfTheFirst",
                  {-1280, 0, 1280, 1024},
                  {-100, -50},
                  {278, 532},
                  {-278, 0}}),
    [](const testing::TestParamInfo<PlaceCase>& info) { return info.param.name; });

} // namespace

} // namespace pulmetra
