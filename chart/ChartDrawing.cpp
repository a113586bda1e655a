// SPDX-License-Identifier: GPL-3.0-or-later
#include "chart/ChartDrawing.h"

#include "chart/ChartDecimation.h"
#include "chart/ChartLayout.h"

#include <algorithm>
#include <array>
#include <cairo.h>
#include <charconv>
#include <cmath>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace pulmetra {

namespace {

// Draws a sample's chart with cairo, as one panel of deviations and one of intervals. DrawChart()
// takes the panels' scales from LayOutChart() and paints each from back to front: axes, reference
// lines, series, then marks. PanelScale turns values and tap numbers into coordinates, and long
// series are thinned before they are drawn. The helpers share the context's colour, font, line
// width, dash and path, so the order of calls matters: a helper that sets none of these draws with
// what was set last.
struct Rgb {
    double red;
    double green;
    double blue;
};

// Cairo takes colour channels from 0 to 1, so 51 becomes 0.2.
constexpr Rgb FromColour(ChartColour colour) {
    return {colour.red / 255.0, colour.green / 255.0, colour.blue / 255.0};
}

constexpr Rgb kText{0.1, 0.1, 0.1};
constexpr Rgb kGrid{0.88, 0.88, 0.88};
constexpr Rgb kFrame{0.45, 0.45, 0.45};
constexpr Rgb kDeviationLine{0.12, 0.35, 0.65};
constexpr Rgb kIntervalLine{0.17, 0.55, 0.25};
constexpr Rgb kTactLine{0.35, 0.2, 0.55};
constexpr Rgb kBand{0.82, 0.76, 0.92};
constexpr double kFontSize = 12.0;
constexpr double kTitleSize = 15.0;
// Measured from the centre: a doubled mark is 10 wide, a missed one 12.
constexpr double kMarkSize = 5.0;
// Below this many taps per pixel each tap gets a dot of its own.
constexpr double kDotsUpTo = 0.25;

void SetColour(cairo_t* context, Rgb colour) {
    cairo_set_source_rgb(context, colour.red, colour.green, colour.blue);
}

// The shortest text that reads back as the value, with the separator; no
// locale, so that the same chart comes out everywhere.
std::string Number(double value, const std::string& separator) {
    std::array<char, 32> buffer{};
    // Fixed, so that 100000 stays 100000 rather than 1e+05.
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                            std::chars_format::fixed);
    // Digits that do not fit in the buffer give an empty text: 1e40 would need 41 characters in
    // fixed form.
    std::string text(buffer.data(), error == std::errc() ? end : buffer.data());
    // The separator may be longer than one byte in UTF-8, so the point is replaced as a string.
    if (const std::size_t point = text.find('.'); point != std::string::npos) {
        text.replace(point, 1, separator);
    }
    return text;
}

enum class Align { Left, Centre, Right };

void Text(cairo_t* context, std::string_view text, double x, double y, Align align) {
    // Cairo needs a terminating zero, which a string_view does not promise.
    const std::string line(text);
    cairo_text_extents_t extents;
    cairo_text_extents(context, line.c_str(), &extents);
    double left = x;
    if (align == Align::Centre) {
        // The advance is the distance to where further text would start, so alignment counts the
        // spacing around the glyphs too.
        left -= extents.x_advance / 2;
    } else if (align == Align::Right) {
        left -= extents.x_advance;
    }
    cairo_move_to(context, left, y);
    cairo_show_text(context, line.c_str());
}

void HorizontalLine(cairo_t* context, const PanelScale& panel, double value) {
    // Strokes with the colour, width and dash in force, which the caller sets first.
    const double y = panel.Y(value);
    cairo_move_to(context, panel.plot.x, y);
    cairo_line_to(context, panel.plot.x + panel.plot.width, y);
    cairo_stroke(context);
}

// The grid, the numbers on both axes and the frame, with the values'
// name above the plot.
void DrawAxes(cairo_t* context, const PanelScale& panel, std::string_view name,
              const std::string& separator) {
    const ChartRect& plot = panel.plot;
    cairo_set_line_width(context, 1.0);
    cairo_set_font_size(context, kFontSize);
    // Passes one tick for each 40 units of height and at least 2: a plot 200 high passes 5.
    for (const double value :
         AxisTicks(panel.lowest, panel.highest, std::max(2, static_cast<int>(plot.height / 40)))) {
        SetColour(context, kGrid);
        HorizontalLine(context, panel, value);
        SetColour(context, kText);
        // Text stands on its baseline, so it is moved down by 4 to sit level with the grid line.
        Text(context, Number(value, separator), plot.x - 6, panel.Y(value) + 4, Align::Right);
    }
    // Numbers stand side by side here and need more room, hence 80 units for each: a plot 400 wide
    // passes 5.
    for (const double tap : AxisTicks(panel.firstTap, panel.lastTap,
                                      std::max(2, static_cast<int>(plot.width / 80)), 1.0)) {
        const double x = panel.X(tap);
        SetColour(context, kGrid);
        cairo_move_to(context, x, plot.y);
        cairo_line_to(context, x, plot.y + plot.height);
        cairo_stroke(context);
        SetColour(context, kText);
        Text(context, Number(tap, separator), x, plot.y + plot.height + 15, Align::Centre);
    }
    SetColour(context, kFrame);
    cairo_rectangle(context, plot.x, plot.y, plot.width, plot.height);
    cairo_stroke(context);
    SetColour(context, kText);
    Text(context, name, plot.x, plot.y - 7, Align::Left);
}

// A line with several values to each pixel column looks like one bar a
// column, from its lowest to its highest value, joined to where the column
// before ended. Drawn so, as boxes, it costs a fraction of stroking the
// zigzag.
void DenseLine(cairo_t* context, const PanelScale& panel, const std::vector<ChartPoint>& points,
               std::size_t count, std::size_t columns) {
    std::size_t point = 0;
    // Where the column before ended. If it ended at 5 and this one holds 8 to 10, the box runs
    // from 5 to 10 and leaves no gap.
    std::optional<double> previousLast;
    const double columnWidth = panel.plot.width / static_cast<double>(columns);
    while (point < points.size()) {
        // Needs the same count and columns that DecimatedLine() was given, so that the points fall
        // into the same groups.
        const std::size_t column = ColumnOf(points[point].index, count, columns);
        double lowest = previousLast.value_or(points[point].value);
        double highest = lowest;
        for (; point < points.size() && ColumnOf(points[point].index, count, columns) == column;
             ++point) {
            lowest = std::min(lowest, points[point].value);
            highest = std::max(highest, points[point].value);
            previousLast = points[point].value;
        }
        // A higher value has the smaller y. The 0.75 on either side makes a flat column 1.5 high,
        // as thick as the line DrawSeries() strokes.
        const double top = panel.Y(highest) - 0.75;
        cairo_rectangle(context, panel.plot.x + static_cast<double>(column) * columnWidth, top,
                        columnWidth, panel.Y(lowest) + 0.75 - top);
    }
    // The boxes are gathered in one path and filled once.
    cairo_fill(context);
}

// The series as a line, one value per tap from firstTap on; a dot on each
// where there is room for them.
void DrawSeries(cairo_t* context, const PanelScale& panel, std::span<const double> values,
                double firstTap, Rgb colour) {
    if (values.empty()) {
        return;
    }
    const auto columns = static_cast<std::size_t>(std::ceil(panel.plot.width));
    const std::vector<ChartPoint> points = DecimatedLine(values, columns);
    // The clip set below can be widened again only by restoring, so both ways out of this function
    // must call cairo_restore().
    cairo_save(context);
    cairo_rectangle(context, panel.plot.x, panel.plot.y, panel.plot.width, panel.plot.height);
    // Keeps the line inside the plot where values exceed the panel's range. It also clears the
    // path, so the rectangle is not stroked along with the series.
    cairo_clip(context);
    SetColour(context, colour);
    // Fewer points than values means the series had more than four values for each column.
    if (points.size() < values.size()) {
        DenseLine(context, panel, points, values.size(), columns);
        cairo_restore(context);
        return;
    }
    cairo_set_line_width(context, 1.5);
    cairo_set_line_join(context, CAIRO_LINE_JOIN_ROUND);
    for (const ChartPoint& point : points) {
        // With an empty path the first cairo_line_to() acts as a move, so the line starts at the
        // first point.
        cairo_line_to(context, panel.X(firstTap + static_cast<double>(point.index)),
                      panel.Y(point.value));
    }
    cairo_stroke(context);
    // A plot 400 wide shows dots for up to 100 values.
    if (static_cast<double>(values.size()) <= panel.plot.width * kDotsUpTo) {
        for (const ChartPoint& point : points) {
            // Without a new sub-path cairo_arc() would join each dot to the one before by a line.
            cairo_new_sub_path(context);
            cairo_arc(context, panel.X(firstTap + static_cast<double>(point.index)),
                      panel.Y(point.value), 2.5, 0, 2 * M_PI);
        }
        cairo_fill(context);
    }
    cairo_restore(context);
}

// A doubled tap as a triangle pointing down, a missed one as a diamond:
// told apart by shape as well as by colour.
void MarkShape(cairo_t* context, TapFlag mark, double x, double y) {
    // Only adds the shape to the current path; the caller paints it, so many marks can share one
    // fill.
    const double size = kMarkSize;
    if (mark == TapFlag::Doubled) {
        cairo_move_to(context, x - size, y - size);
        cairo_line_to(context, x + size, y - size);
        cairo_line_to(context, x, y + size);
    } else {
        cairo_move_to(context, x, y - size - 1);
        cairo_line_to(context, x + size + 1, y);
        cairo_line_to(context, x, y + size + 1);
        cairo_line_to(context, x - size - 1, y);
    }
    cairo_close_path(context);
}

void DrawMarks(cairo_t* context, const PanelScale& panel, std::span<const double> values,
               std::span<const TapFlag> marks, double firstTap) {
    const auto columns = static_cast<std::size_t>(std::ceil(panel.plot.width));
    const auto rows = static_cast<std::size_t>(std::ceil(panel.plot.height));
    for (const TapFlag mark : {TapFlag::Doubled, TapFlag::Missed}) {
        const Rgb colour = FromColour(mark == TapFlag::Doubled ? kDoubledColour : kMissedColour);
        // Gathers the marks of one kind in a single path, as they share a colour.
        for (const ChartPoint& point :
             DistinctMarks(values, marks, mark, columns, rows, panel.lowest, panel.highest)) {
            // The marks are drawn without a clip, so a value outside the panel's range is held at
            // the plot's edge, where it can still be seen.
            MarkShape(
                context, mark, panel.X(firstTap + static_cast<double>(point.index)),
                std::clamp(panel.Y(point.value), panel.plot.y, panel.plot.y + panel.plot.height));
        }
        SetColour(context, colour);
        // Keeps the path for the outline below; the stroke then clears it before the next kind of
        // mark.
        cairo_fill_preserve(context);
        SetColour(context, kText);
        cairo_set_line_width(context, 0.75);
        cairo_stroke(context);
    }
}

// The key to the marks, right-aligned above the plot.
void DrawLegend(cairo_t* context, const PanelScale& panel) {
    cairo_set_font_size(context, kFontSize);
    // Runs from right to left: each name ends at this position, its shape goes to the left of it,
    // and the next entry continues from there. So "missed" stands rightmost.
    double right = panel.plot.x + panel.plot.width;
    const double y = panel.plot.y - 7;
    for (const auto& [mark, name] :
         {std::pair{TapFlag::Missed, "missed"}, std::pair{TapFlag::Doubled, "doubled"}}) {
        cairo_text_extents_t extents;
        cairo_text_extents(context, name, &extents);
        // Set anew for each entry, because the shape before it left its own colour.
        SetColour(context, kText);
        Text(context, name, right, y, Align::Right);
        right -= extents.x_advance + kMarkSize + 5;
        // Lifted from the baseline to about the middle of the letters.
        MarkShape(context, mark, right, y - 4);
        SetColour(context, FromColour(mark == TapFlag::Doubled ? kDoubledColour : kMissedColour));
        cairo_fill(context);
        right -= kMarkSize + 14;
    }
}

} // namespace

void DrawChart(cairo_t* context, const ChartData& data, double width, double height) {
    const ChartLayout layout = LayOutChart(data, width, height);
    // With the restore at the end, the caller gets back its own font, colour and line settings.
    cairo_save(context);
    cairo_set_source_rgb(context, 1, 1, 1);
    // Covers all of the current clip region, not just width by height.
    cairo_paint(context);
    cairo_select_font_face(context, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(context, kTitleSize);
    SetColour(context, kText);
    Text(context, data.title, width / 2, 22, Align::Centre);
    cairo_select_font_face(context, "sans-serif", CAIRO_FONT_SLANT_NORMAL,
                           CAIRO_FONT_WEIGHT_NORMAL);
    if (!data.subtitle.empty()) {
        cairo_set_font_size(context, kFontSize);
        Text(context, data.subtitle, width / 2, 40, Align::Centre);
    }

    const std::span<const TapFlag> marks = data.marks;
    const PanelScale& deviations = layout.deviations;
    DrawAxes(context, deviations, "Deviation from the fitted grid (ms)", data.decimalSeparator);
    DrawLegend(context, deviations);
    cairo_set_line_width(context, 1.0);
    SetColour(context, kFrame);
    // The fitted grid itself: a tap exactly on it has a deviation of zero.
    HorizontalLine(context, deviations, 0.0);
    DrawSeries(context, deviations, data.deviationsMs, 1.0, kDeviationLine);
    DrawMarks(context, deviations, data.deviationsMs, marks, 1.0);

    const PanelScale& intervals = layout.intervals;
    DrawAxes(context, intervals, "Interval (ms)", data.decimalSeparator);
    // Painted before the tact line and the series, so that both stay visible on top of it.
    if (data.tactBand) {
        // The high end of the band has the smaller y, so it is the top of the rectangle.
        const double top = intervals.Y(data.tactBand->highMs);
        cairo_set_source_rgba(context, kBand.red, kBand.green, kBand.blue, 0.6);
        cairo_rectangle(context, intervals.plot.x, top, intervals.plot.width,
                        intervals.Y(data.tactBand->lowMs) - top);
        cairo_fill(context);
    }
    if (data.tactMs) {
        SetColour(context, kTactLine);
        cairo_set_line_width(context, 1.5);
        const std::array<double, 2> dashes = {6.0, 4.0};
        cairo_set_dash(context, dashes.data(), static_cast<int>(dashes.size()), 0);
        HorizontalLine(context, intervals, *data.tactMs);
        // Back to solid lines, or the interval series would be dashed as well.
        cairo_set_dash(context, nullptr, 0, 0);
        cairo_set_font_size(context, kFontSize);
        // Rounded first, because Number() writes all the digits a value needs: 512.3478 becomes
        // "tact 512.3 ms".
        Text(context,
             "tact " + Number(std::round(*data.tactMs * 10) / 10, data.decimalSeparator) + " ms",
             intervals.plot.x + intervals.plot.width, intervals.plot.y - 7, Align::Right);
    }
    // Starts at tap 2, since an interval is drawn at the tap that ends it.
    DrawSeries(context, intervals, data.intervalsMs, 2.0, kIntervalLine);
    // Marks count from tap 1 but intervals end from tap 2 on, so the first mark is left out:
    // marks[1] goes with intervalsMs[0]. The check is needed because an empty span has no element
    // to skip.
    if (!marks.empty()) {
        DrawMarks(context, intervals, data.intervalsMs, marks.subspan(1), 2.0);
    }
    SetColour(context, kText);
    cairo_set_font_size(context, kFontSize);
    Text(context, "Tap", intervals.plot.x + intervals.plot.width / 2,
         intervals.plot.y + intervals.plot.height + 32, Align::Centre);
    cairo_restore(context);
}

} // namespace pulmetra
