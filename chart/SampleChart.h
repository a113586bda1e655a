// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "chart/ChartData.h"
#include "stats/TempoEstimate.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pulmetra {

// The sample a chart is of: a finished one, or one still being captured
// with its live tempo estimate.
struct ChartSubject {
    std::vector<std::int64_t> times;
    std::size_t sampleNumber = 0; // from 1
    bool live = false;
    // Live: whether there are the taps an estimate needs, and the estimate,
    // none where they give no tempo.
    bool estimateReady = false;
    std::optional<TempoEstimate> estimate;
};

// The texts of the locale, in UTF-8.
struct ChartTexts {
    std::string decimalSeparator = ".";
    std::string plusMinus = "\xc2\xb1";
};

// What the chart of a sample shows: the deviations from the grid fitted
// through it, the intervals, the estimated tact and the doubled and missed
// taps; the title gives its BPM (as its report does) and its tap count. A
// live sample's subtitle and tact band come from its live estimate.
ChartData ChartOf(const ChartSubject& subject, const ChartTexts& texts);

// A finished sample's chart.
ChartData SampleChart(std::span<const std::int64_t> times, std::size_t sampleNumber,
                      std::string_view decimalSeparator);

} // namespace pulmetra
