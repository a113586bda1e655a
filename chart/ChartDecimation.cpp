// SPDX-License-Identifier: GPL-3.0-or-later
#include "chart/ChartDecimation.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace pulmetra {

// Thins a series to what a plot of limited size can show. ColumnOf() maps an index to a column,
// DecimatedLine() keeps up to four points of each column, and DistinctMarks() keeps the first
// marked tap of each grid cell. Points keep their original index, so a caller can work out their
// column again.
std::size_t ColumnOf(std::size_t index, std::size_t count, std::size_t columns) {
    if (count <= 1 || columns == 0) {
        return 0;
    }
    // The first index on the first column, the last on the last.
    const double position = static_cast<double>(index) / static_cast<double>(count - 1);
    // The last index gives a position of 1.0, one column too far, and the limit brings it back.
    // With 9 values over 4 columns, index 4 is at 0.5 and falls in column 2.
    return std::min(columns - 1, static_cast<std::size_t>(position * static_cast<double>(columns)));
}

std::vector<ChartPoint> DecimatedLine(std::span<const double> values, std::size_t columns) {
    std::vector<ChartPoint> points;
    // Past this limit the result is shorter than the series, so a caller can tell by its size
    // whether it was thinned.
    if (values.size() <= 4 * columns || columns == 0) {
        points.reserve(values.size());
        for (std::size_t i = 0; i < values.size(); ++i) {
            points.push_back({i, values[i]});
        }
        return points;
    }
    points.reserve(4 * columns);
    std::size_t start = 0;
    while (start < values.size()) {
        const std::size_t column = ColumnOf(start, values.size(), columns);
        std::size_t end = start + 1;
        std::size_t lowest = start;
        std::size_t highest = start;
        for (; end < values.size() && ColumnOf(end, values.size(), columns) == column; ++end) {
            if (values[end] < values[lowest]) {
                lowest = end;
            }
            if (values[end] > values[highest]) {
                highest = end;
            }
        }
        const std::size_t last = end - 1;
        std::size_t kept[] = {start, lowest, highest, last};
        // The four indices can coincide or be out of order: 10, 14, 12, 14 becomes 10, 12, 14.
        std::sort(std::begin(kept), std::end(kept));
        const std::size_t* const keptEnd = std::unique(std::begin(kept), std::end(kept));
        for (const std::size_t* index = std::begin(kept); index != keptEnd; ++index) {
            points.push_back({*index, values[*index]});
        }
        start = end;
    }
    return points;
}

std::vector<ChartPoint> DistinctMarks(std::span<const double> values,
                                      std::span<const TapFlag> marks, TapFlag mark,
                                      std::size_t columns, std::size_t rows, double lowest,
                                      double highest) {
    std::vector<ChartPoint> points;
    std::unordered_set<std::size_t> cells;
    const std::size_t count = std::min(values.size(), marks.size());
    // A flat range would divide by zero, so it counts as 1 wide.
    const double span = highest > lowest ? highest - lowest : 1.0;
    const std::size_t rowCount = std::max<std::size_t>(rows, 1);
    for (std::size_t i = 0; i < count; ++i) {
        if (marks[i] != mark) {
            continue;
        }
        const double share = std::clamp((values[i] - lowest) / span, 0.0, 1.0);
        const auto row =
            std::min(rowCount - 1, static_cast<std::size_t>(share * static_cast<double>(rowCount)));
        // Since row is below rowCount, each column and row pair has a number of its own; the
        // insert fails for a cell already taken.
        if (cells.insert(ColumnOf(i, values.size(), columns) * rowCount + row).second) {
            points.push_back({i, values[i]});
        }
    }
    return points;
}

} // namespace pulmetra
