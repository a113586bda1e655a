// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "chart/ChartData.h"

#include <cstddef>
#include <span>
#include <vector>

namespace pulmetra {

// A value at its index in a series.
struct ChartPoint {
    std::size_t index = 0;
    double value = 0.0;

    friend bool operator==(const ChartPoint&, const ChartPoint&) = default;
};

// The points of a line through the series, drawn `columns` pixels wide:
// where more than four values share a column, only its first, lowest,
// highest and last, in index order. The line then looks the same, every
// peak included, at a cost that does not grow with the series.
std::vector<ChartPoint> DecimatedLine(std::span<const double> values, std::size_t columns);

// The taps with the mark, one per cell of a grid `columns` x `rows` over
// the index range and [lowest, highest] (values outside are kept at the
// edge): marks that would be drawn on the same pixel are drawn once, and
// every marked tap still has a marker where it is.
std::vector<ChartPoint> DistinctMarks(std::span<const double> values,
                                      std::span<const TapFlag> marks, TapFlag mark,
                                      std::size_t columns, std::size_t rows, double lowest,
                                      double highest);

// The column of the index among `count` values spread over `columns`.
std::size_t ColumnOf(std::size_t index, std::size_t count, std::size_t columns);

} // namespace pulmetra
