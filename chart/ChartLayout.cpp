// SPDX-License-Identifier: GPL-3.0-or-later
#include "chart/ChartLayout.h"

#include <algorithm>
#include <cmath>

namespace pulmetra {

namespace {

// Room for the title and subtitle, the axes' numbers and their names.
constexpr double kTop = 58.0;
constexpr double kLeft = 64.0;
constexpr double kRight = 28.0;
constexpr double kBottom = 40.0;
constexpr double kPanelGap = 52.0;
// Floor for plot width and panel height. Below a width of 132 (64 + 28 + 40) the plot stays 40
// wide and reaches into the right margin or past the edge, instead of shrinking to nothing or
// going negative.
constexpr double kSmallest = 40.0;

// Some room above and below the values, so that no marker sits on the
// frame.
void Pad(PanelScale& panel) {
    // Taken before either end moves, so both get the same room: -10 to 10 becomes -11.6 to 11.6.
    const double room = (panel.highest - panel.lowest) * 0.08;
    panel.lowest -= room;
    panel.highest += room;
}

} // namespace

double PanelScale::X(double tapNumber) const {
    // With one tap the range is empty and the division below would be by zero; the tap goes in the
    // middle.
    if (lastTap <= firstTap) {
        return plot.x + plot.width / 2;
    }
    return plot.x + (tapNumber - firstTap) / (lastTap - firstTap) * plot.width;
}

// cairo's y grows downwards, so highest lands on the plot's top edge and lowest on its bottom. The
// two must differ, which LayOutChart sees to.
double PanelScale::Y(double value) const {
    return plot.y + plot.height - (value - lowest) / (highest - lowest) * plot.height;
}

ChartLayout LayOutChart(const ChartData& data, double width, double height) {
    ChartLayout layout;
    layout.width = width;
    layout.height = height;
    const double plotWidth = std::max(kSmallest, width - kLeft - kRight);
    const double panelHeight = std::max(kSmallest, (height - kTop - kBottom - kPanelGap) / 2);

    // An empty sample counts as one tap, so lastTap never falls below firstTap.
    const double taps = static_cast<double>(std::max<std::size_t>(data.deviationsMs.size(), 1));
    PanelScale& deviations = layout.deviations;
    deviations.plot = {kLeft, kTop, plotWidth, panelHeight};
    deviations.lastTap = taps;
    // Symmetric about the zero line, so that early and late look alike.
    double largest = 1.0;
    for (const double deviation : data.deviationsMs) {
        largest = std::max(largest, std::abs(deviation));
    }
    deviations.lowest = -largest;
    deviations.highest = largest;
    Pad(deviations);

    PanelScale& intervals = layout.intervals;
    intervals.plot = {kLeft, kTop + panelHeight + kPanelGap, plotWidth, panelHeight};
    intervals.lastTap = taps;
    double lowest = data.tactMs.value_or(0.0);
    double highest = lowest;
    if (!data.intervalsMs.empty()) {
        const auto [low, high] = std::ranges::minmax(data.intervalsMs);
        // Without a tact, lowest and highest are only the 0.0 placeholder, which would stretch the
        // panel down to zero, so the intervals alone set the range.
        lowest = data.tactMs ? std::min(low, lowest) : low;
        highest = data.tactMs ? std::max(high, highest) : high;
    }
    if (data.tactBand) {
        lowest = std::min(lowest, data.tactBand->lowMs);
        highest = std::max(highest, data.tactBand->highMs);
    }
    // Equal or nearly equal values still need a height to divide by: 500 to 501 becomes 499 to
    // 502, and 498.76 to 502.24 once padded.
    if (highest - lowest < 2.0) {
        lowest -= 1.0;
        highest += 1.0;
    }
    intervals.lowest = lowest;
    intervals.highest = highest;
    Pad(intervals);
    return layout;
}

std::vector<double> AxisTicks(double lowest, double highest, int wanted, double smallestStep) {
    std::vector<double> ticks;
    // Written as a negation so that NaN bounds are turned away too.
    if (!(highest > lowest) || wanted < 1 || !std::isfinite(highest - lowest)) {
        return ticks;
    }
    // For -11.6 to 11.6 with 5 wanted, rough is 4.64 and power 1; 5 is nearest by ratio, so the
    // ticks are -10, -5, 0, 5 and 10.
    const double rough = (highest - lowest) / wanted;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    // The round step nearest the rough one, by ratio.
    double step = power;
    for (const double factor : {2.0, 5.0, 10.0}) {
        if (std::abs(std::log(factor * power / rough)) < std::abs(std::log(step / rough))) {
            step = factor * power;
        }
    }
    step = std::max(step, smallestStep);
    // Starts at the first multiple of step inside the range, so ticks fall on round values and not
    // on the range's ends.
    for (double tick = std::ceil(lowest / step) * step; tick <= highest; tick += step) {
        // -0 would print as "-0".
        ticks.push_back(std::abs(tick) < step * 1e-9 ? 0.0 : tick);
    }
    return ticks;
}

} // namespace pulmetra
