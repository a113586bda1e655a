// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "chart/ChartData.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pulmetra {

enum class ChartFileFormat { Png, Svg };

// "png", "svg".
std::string_view ChartFileExtension(ChartFileFormat format);

// A chart's file, or why cairo could not make it.
struct ChartFile {
    std::string bytes;
    std::string error; // empty when made
};

// The chart as a PNG or SVG file of width x height pixels (points for SVG).
ChartFile RenderChartFile(const ChartData& data, ChartFileFormat format, int width, int height);

// Draws the chart into 32-bit premultiplied ARGB pixels in the machine's
// byte order, rows `stride` bytes apart, as a toolkit's image holds them.
// False when cairo cannot use the buffer.
bool DrawChartPixels(const ChartData& data, unsigned char* pixels, int width, int height,
                     int stride);

} // namespace pulmetra
