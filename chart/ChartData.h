// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "stats/TapAnalysis.h"

#include <optional>
#include <string>
#include <vector>

namespace pulmetra {

// The tact's 95 % interval, as a live tempo estimate gives it.
struct TactBand {
    double lowMs = 0.0;
    double highMs = 0.0;
};

// What a chart shows of one sample, as plain numbers: the drawing does no
// statistics, so a live window can hand it a sample that is still growing.
struct ChartData {
    std::string title; // UTF-8
    // A second line, such as the live estimate; none when empty.
    std::string subtitle;
    // Used in the axes' numbers, in UTF-8.
    std::string decimalSeparator = ".";
    // Each tap's deviation from the grid fitted through the sample, tap 1
    // first.
    std::vector<double> deviationsMs;
    // Interval i runs from tap i + 1 to tap i + 2 (taps counted from 1).
    std::vector<double> intervalsMs;
    // Doubled or missed, one per tap (flagging the interval it ends), or
    // none at all.
    std::vector<TapFlag> marks;
    std::optional<double> tactMs;
    std::optional<TactBand> tactBand;
};

} // namespace pulmetra
