// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "chart/ChartData.h"

using cairo_t = struct _cairo;

namespace pulmetra {

// The colours of the marks, for a legend elsewhere and for tests that look
// for them: red, orange, as 8-bit RGB.
struct ChartColour {
    unsigned char red = 0;
    unsigned char green = 0;
    unsigned char blue = 0;
};
inline constexpr ChartColour kDoubledColour{214, 39, 40};
inline constexpr ChartColour kMissedColour{255, 127, 14};

// Draws the whole chart on a white ground, width x height in the context's
// units: the title, the deviations with their zero line above, the
// intervals with the tact (and its band) below, the marked taps on both.
void DrawChart(cairo_t* context, const ChartData& data, double width, double height);

} // namespace pulmetra
