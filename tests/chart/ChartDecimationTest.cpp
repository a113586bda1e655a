// SPDX-License-Identifier: GPL-3.0-or-later
#include "chart/ChartDecimation.h"

#include <algorithm>
#include <cstddef>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <vector>

namespace pulmetra {

namespace {

// A random walk of deviations, as a long sample of a drifting tapper gives.
std::vector<double> Walk(std::size_t count, unsigned seed) {
    // The seed fixes the walk, so a failure comes back on the next run. The normal distribution's
    // algorithm is left to the standard library, so the values may differ from one library to
    // another.
    std::mt19937 random(seed);
    std::normal_distribution<double> step(0.0, 3.0);
    std::vector<double> values(count);
    double value = 0;
    for (double& each : values) {
        // Keeping 95 % of the last value pulls the walk back towards 0: its spread settles near 3
        // / sqrt(1 - 0.95 * 0.95), about 9.6, however long the walk is. The spikes of -120 and 150
        // added further down stand well clear of that.
        value = 0.95 * value + step(random);
        each = value;
    }
    return values;
}

TEST(DecimatedLine, KeepsEveryValueWhereThereIsRoom) {
    // 400 values over 100 columns come to four a column, the most that the next test allows for,
    // so none need be left out.
    const std::vector<double> values = Walk(400, 1);
    const std::vector<ChartPoint> points = DecimatedLine(values, 100);
    ASSERT_EQ(points.size(), values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(points[i], (ChartPoint{i, values[i]}));
    }
}

// Each column keeps its ends and its extremes, in order, and no more than
// four points.
TEST(DecimatedLine, KeepsEachColumnsEndsAndExtremes) {
    // 937 does not divide 100,000, so the columns cannot all hold the same number of values (106.7
    // on average) and uneven borders are tested too.
    constexpr std::size_t kColumns = 937;
    const std::vector<double> values = Walk(100'000, 2);
    const std::vector<ChartPoint> points = DecimatedLine(values, kColumns);
    ASSERT_LE(points.size(), 4 * kColumns);
    // Sorting alone would let equal neighbours pass. With the next check the indices rise
    // strictly: a value that is, say, both the first and the lowest of its column comes once.
    ASSERT_TRUE(std::ranges::is_sorted(points, std::less{}, &ChartPoint::index));
    ASSERT_TRUE(std::ranges::adjacent_find(points, std::equal_to{}, &ChartPoint::index) ==
                points.end());

    // The starting values lie beyond anything the walk gives, so the first index noted replaces
    // all four.
    struct Column {
        double lowest = 1e300;
        double highest = -1e300;
        std::size_t first = SIZE_MAX;
        std::size_t last = 0;
    };
    std::map<std::size_t, Column> all;
    std::map<std::size_t, Column> kept;
    // Files an index under its column, which is created on first use. Both maps go through
    // ColumnOf, so the test measures the line against that mapping and does not test the mapping
    // itself.
    const auto note = [&](std::map<std::size_t, Column>& columns, std::size_t index) {
        Column& column = columns[ColumnOf(index, values.size(), kColumns)];
        column.lowest = std::min(column.lowest, values[index]);
        column.highest = std::max(column.highest, values[index]);
        column.first = std::min(column.first, index);
        column.last = std::max(column.last, index);
    };
    for (std::size_t i = 0; i < values.size(); ++i) {
        note(all, i);
    }
    for (const ChartPoint& point : points) {
        // The lambda looks the value up by index, so a point carrying a wrong value would go
        // unnoticed below without this check.
        EXPECT_EQ(point.value, values[point.index]);
        note(kept, point.index);
    }
    // A column without a point must stop the test here, as kept[column] would quietly insert a
    // fresh one.
    ASSERT_EQ(kept.size(), all.size());
    for (const auto& [column, expected] : all) {
        const Column& got = kept[column];
        EXPECT_EQ(got.lowest, expected.lowest) << "column " << column;
        EXPECT_EQ(got.highest, expected.highest) << "column " << column;
        EXPECT_EQ(got.first, expected.first) << "column " << column;
        EXPECT_EQ(got.last, expected.last) << "column " << column;
    }
}

// A doubled tap comes early and a missed one late: a spike each way that
// the line must still reach, and a marker where it is.
TEST(DecimatedLine, KeepsEveryMarkedTapVisible) {
    constexpr std::size_t kColumns = 900;
    constexpr std::size_t kRows = 250;
    std::vector<double> values = Walk(100'000, 3);
    std::vector<TapFlag> marks(values.size(), TapFlag::None);
    std::mt19937 random(4);
    std::uniform_int_distribution<std::size_t> anywhere(0, values.size() - 1);
    std::vector<std::size_t> marked;
    // Doubled and missed taps take turns. An index drawn twice gets both shifts and keeps the
    // later mark, which is the one it is checked under.
    for (int i = 0; i < 300; ++i) {
        const std::size_t index = anywhere(random);
        const bool doubled = i % 2 == 0;
        values[index] += doubled ? -120.0 : 150.0;
        marks[index] = doubled ? TapFlag::Doubled : TapFlag::Missed;
        marked.push_back(index);
    }
    // Two in one pixel: drawn once, and still where they are.
    values[5000] = values[5001] = 140.0;
    marks[5000] = marks[5001] = TapFlag::Missed;
    marked.push_back(5000);
    marked.push_back(5001);

    // Taken after the spikes are in, so that they lie within the range and each share below is
    // between 0 and 1.
    const auto range = std::ranges::minmax(values);
    const double lowest = range.min;
    const double highest = range.max;
    const std::vector<ChartPoint> line = DecimatedLine(values, kColumns);
    // The pixel a tap falls in, with rows counted up from the lowest value. The highest value has
    // a share of 1, which would give row 250, so it is held to the last row, 249.
    const auto cell = [&](std::size_t index) {
        const double share = (values[index] - lowest) / (highest - lowest);
        return std::pair{ColumnOf(index, values.size(), kColumns),
                         std::min(kRows - 1, static_cast<std::size_t>(share * kRows))};
    };
    std::size_t drawn = 0;
    for (const TapFlag mark : {TapFlag::Doubled, TapFlag::Missed}) {
        const std::vector<ChartPoint> shown =
            DistinctMarks(values, marks, mark, kColumns, kRows, lowest, highest);
        drawn += shown.size();
        for (const std::size_t index : marked) {
            if (marks[index] != mark) {
                continue;
            }
            // Cells are compared, not indices, because a marker may stand for another tap in the
            // same pixel.
            EXPECT_TRUE(std::ranges::any_of(
                shown, [&](const ChartPoint& point) { return cell(point.index) == cell(index); }))
                << "no marker for tap " << index;
            // The spike is its column's extreme, unless another spike in
            // the same column goes further.
            const bool onLine = std::ranges::any_of(line, [&](const ChartPoint& point) {
                // Only the column has to match; the line must go at least as low as a doubled tap
                // or as high as a missed one.
                return cell(point.index).first == cell(index).first &&
                       (mark == TapFlag::Doubled ? point.value <= values[index]
                                                 : point.value >= values[index]);
            });
            EXPECT_TRUE(onLine) << "the line does not reach tap " << index;
        }
    }
    // Taps 5000 and 5001 share a pixel and a mark, so at least one of the 302 entries has no
    // marker of its own.
    EXPECT_LT(drawn, marked.size());
}

} // namespace

} // namespace pulmetra
