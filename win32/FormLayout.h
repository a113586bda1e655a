// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>

namespace pulmetra {

struct PixelPoint {
    int x = 0;
    int y = 0;
    friend bool operator==(const PixelPoint&, const PixelPoint&) = default;
};

struct PixelSize {
    int width = 0;
    int height = 0;
    friend bool operator==(const PixelSize&, const PixelSize&) = default;
};

struct PixelRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// The main window as laid out at 96 pixels per inch; every other DPI scales
// it.
namespace form_layout {

inline constexpr int kBaseDpi = 96;
inline constexpr PixelPoint kPosition{317, 107};
inline constexpr PixelSize kClientSize{272, 503};

// Font heights in pixels, negative as LOGFONT takes a character height:
// "MS Sans Serif" 8 pt for the window, 24 pt for the two displays.
inline constexpr int kFormFontHeight = -11;
inline constexpr int kDisplayFontHeight = -32;

// The controls, in the order the window creates them (the tab order follows
// it: btnTick, then mmStat).
enum class Control { Label1, lbTimer, Label2, lbTicks, btnTick, mmStat };
inline constexpr std::array kControls = {Control::Label1,  Control::lbTimer, Control::Label2,
                                         Control::lbTicks, Control::btnTick, Control::mmStat};

constexpr PixelRect Bounds(Control control) {
    switch (control) {
    case Control::Label1:
        return {96, 8, 169, 81};
    case Control::lbTimer:
        return {8, 96, 257, 37};
    case Control::Label2:
        return {8, 136, 45, 13};
    case Control::lbTicks:
        return {8, 48, 18, 37};
    case Control::btnTick:
        return {8, 8, 75, 25};
    case Control::mmStat:
        return {8, 152, 257, 345};
    }
    return {};
}

} // namespace form_layout

// A length at 96 dpi as it is at `dpi`, rounded to the nearest pixel with
// halves away from zero, as Windows' MulDiv rounds.
int ScaleToDpi(int pixels, int dpi);
PixelRect ScaleToDpi(const PixelRect& rect, int dpi);

// Where a window's frame goes, wanted with its top left corner at `wanted`:
// there, where the whole frame fits within `available` (a monitor's work
// area); else moved in as little as needed. Along a side where the frame is
// larger than the area its top or left edge stays at the area's, so the
// title bar can be reached.
PixelPoint PlaceWithin(const PixelRect& available, PixelPoint wanted, PixelSize frame);

} // namespace pulmetra
