// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "stats/SampleMeasures.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pulmetra {

// How many lines the engine appends for one sample, its leading empty line
// included: for a sample with measures, and for a single stroke.
inline constexpr std::size_t kMeasuredReportLines = 9;
inline constexpr std::size_t kSingleStrokeReportLines = 2;

// The report's lines after its leading empty line, for a sample with the
// given measures or, without them, for a single stroke.
std::vector<std::string> SampleReportLines(const std::optional<SampleMeasures>& measures,
                                           std::string_view decimalSeparator);

// The same into lines, reusing their memory: a replay of millions of short
// samples should not allocate for each.
void SampleReportLines(const std::optional<SampleMeasures>& measures,
                       std::string_view decimalSeparator, std::vector<std::string>& lines);

} // namespace pulmetra
