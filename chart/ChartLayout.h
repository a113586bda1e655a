// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "chart/ChartData.h"

#include <vector>

namespace pulmetra {

struct ChartRect {
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;
};

// One panel's plot area and the ranges it shows: tap numbers (from 1)
// across, values up.
struct PanelScale {
    ChartRect plot;
    double firstTap = 1.0;
    double lastTap = 1.0;
    double lowest = -1.0;
    double highest = 1.0;

    double X(double tapNumber) const;
    double Y(double value) const;
};

// Where everything goes on a chart of that size: the deviations above, the
// intervals below, on the same tap axis.
struct ChartLayout {
    double width = 0.0;
    double height = 0.0;
    PanelScale deviations;
    PanelScale intervals;
};

ChartLayout LayOutChart(const ChartData& data, double width, double height);

// Round steps (1, 2 or 5 times a power of ten) from lowest to highest, about
// `wanted` of them; at least `smallestStep` apart.
std::vector<double> AxisTicks(double lowest, double highest, int wanted, double smallestStep = 0.0);

} // namespace pulmetra
