// SPDX-License-Identifier: GPL-3.0-or-later
#include "chart/ChartFile.h"

#include "chart/ChartDrawing.h"
#include "chart/ChartLayout.h"

#include <cairo.h>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace pulmetra {

namespace {

// Five taps of the worked example's kind, one doubled and one missed.
ChartData SmallChart() {
    ChartData data;
    // The markup characters must be escaped for the SVG to parse, and the title and subtitle both
    // hold characters beyond ASCII.
    data.title = "Sample 1 <&> \xe2\x80\x94 102.13 BPM, 6 taps";
    data.subtitle = "101.7 \xc2\xb1 3.2 BPM";
    data.deviationsMs = {0, 12, -20, 9, -6, 5};
    // An interval belongs to the tap that ends it, so this list is one shorter than the deviations
    // and marks. The 250 ends at the fourth tap, marked doubled, and the 1150 at the fifth, marked
    // missed.
    data.intervalsMs = {600, 550, 250, 1150, 550};
    data.marks = {TapFlag::None,    TapFlag::None,   TapFlag::None,
                  TapFlag::Doubled, TapFlag::Missed, TapFlag::None};
    data.tactMs = 588;
    data.tactBand = TactBand{560, 620};
    return data;
}

// Gives 0 if xmllint accepts the bytes. Anything else means that it rejected them or could not be
// run, so a machine without xmllint fails the test for whole files instead of passing it.
int RunXmllint(const std::string& bytes, const char* name) {
    const std::filesystem::path path = std::filesystem::path(testing::TempDir()) / name;
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // xmllint opens the file. A named stream would have to be closed first.
    std::ofstream(path, std::ios::binary) << bytes;
    const std::string command =
        std::string(XMLLINT) + " --noout '" + path.string() + "' 2>/dev/null";
    return std::system(command.c_str());
}

// xmllint reads the SVG as well-formed XML; the same file cut short it
// rejects, so the check can fail.
TEST(ChartFile, SvgIsWellFormed) {
    // A chart with no data at all must also give a well-formed file.
    for (const ChartData& data : {SmallChart(), ChartData{}}) {
        const ChartFile file = RenderChartFile(data, ChartFileFormat::Svg, 800, 600);
        ASSERT_EQ(file.error, "");
        ASSERT_TRUE(file.bytes.starts_with("<?xml")) << file.bytes.substr(0, 40);
        EXPECT_NE(file.bytes.find("<svg"), std::string::npos);
        EXPECT_EQ(RunXmllint(file.bytes, "chart.svg"), 0);
        EXPECT_NE(RunXmllint(file.bytes.substr(0, file.bytes.size() / 2), "cut.svg"), 0);
    }
}

// Cairo's read callback: it must hand over exactly the length asked for or report an error. The
// closure is a view of the bytes still unread, and each call moves its start on, so the next call
// continues where this one stopped.
cairo_status_t ReadBytes(void* closure, unsigned char* data, unsigned int length) {
    auto* rest = static_cast<std::string_view*>(closure);
    if (rest->size() < length) {
        return CAIRO_STATUS_READ_ERROR;
    }
    std::copy_n(rest->data(), length, data);
    rest->remove_prefix(length);
    return CAIRO_STATUS_SUCCESS;
}

TEST(ChartFile, PngReadsBackAtItsSize) {
    const ChartFile file = RenderChartFile(SmallChart(), ChartFileFormat::Png, 640, 480);
    ASSERT_EQ(file.error, "");
    // The view does not own the bytes, so file must stay alive and unchanged until the image has
    // been read.
    std::string_view rest = file.bytes;
    cairo_surface_t* image = cairo_image_surface_create_from_png_stream(&ReadBytes, &rest);
    // On failure cairo returns a surface in an error state, not a null pointer, so the status has
    // to be checked before the size means anything.
    ASSERT_EQ(cairo_surface_status(image), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(image), 640);
    EXPECT_EQ(cairo_image_surface_get_height(image), 480);
    cairo_surface_destroy(image);
}

TEST(ChartFile, ImpossibleSizeSaysWhy) {
    const ChartFile file = RenderChartFile(SmallChart(), ChartFileFormat::Png, 0, -3);
    EXPECT_TRUE(file.bytes.empty());
    EXPECT_NE(file.error, "");
}

// The pixel's colour as 8-bit RGB, from premultiplied ARGB in the machine's
// byte order on an opaque ground.
ChartColour PixelAt(const std::vector<std::uint32_t>& pixels, int width, double x, double y) {
    // The coordinates are cut down to whole pixels and must lie inside the image. Rows follow each
    // other without padding, which holds for the stride of four bytes a pixel used below.
    const std::uint32_t pixel =
        pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
               static_cast<std::size_t>(x)];
    // Each cast keeps the low eight bits: 0xFF112233 shifted by 16 is 0xFF11, which leaves a red
    // of 0x11. At full opacity the premultiplied values are the plain colour.
    return {static_cast<unsigned char>(pixel >> 16), static_cast<unsigned char>(pixel >> 8),
            static_cast<unsigned char>(pixel)};
}

// The three differences are summed, so a colour off by 10, 10 and 9 still passes and one off by 10
// in each channel does not.
bool Near(ChartColour a, ChartColour b) {
    return std::abs(a.red - b.red) + std::abs(a.green - b.green) + std::abs(a.blue - b.blue) < 30;
}

// In a 100,000-tap sample, each marked tap shows its marker's colour where
// the layout puts it, in both panels, over the decimated line.
TEST(ChartFile, MarkedTapsShowInTheImage) {
    constexpr int kWidth = 1000;
    constexpr int kHeight = 700;
    ChartData data;
    data.tactMs = 500;
    for (std::size_t i = 0; i < 100'000; ++i) {
        // The remainder runs from 0 to 40, so ordinary deviations stay within -20 to 20 and the
        // intervals below within 480 to 520, repeatably and without a random generator.
        data.deviationsMs.push_back(static_cast<double>(static_cast<int>(i * 7919 % 41) - 20));
        if (i > 0) {
            data.intervalsMs.push_back(480.0 + static_cast<double>(i * 104729 % 41));
        }
    }
    data.marks.assign(data.deviationsMs.size(), TapFlag::None);
    const std::vector<std::pair<std::size_t, TapFlag>> marked = {{10'000, TapFlag::Doubled},
                                                                 {35'555, TapFlag::Missed},
                                                                 {61'000, TapFlag::Doubled},
                                                                 {99'999, TapFlag::Missed}};
    for (const auto& [index, mark] : marked) {
        data.marks[index] = mark;
        data.deviationsMs[index] = mark == TapFlag::Doubled ? -200 : 260;
        // Index 0 has no interval before it, so a marked tap must not be the first. The values set
        // here lie far outside the ordinary ones, which keeps the markers clear of the line's
        // bulk.
        data.intervalsMs[index - 1] = mark == TapFlag::Doubled ? 240 : 760;
    }

    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(kWidth) * kHeight);
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): the image's bytes
    ASSERT_TRUE(DrawChartPixels(data, reinterpret_cast<unsigned char*>(pixels.data()), kWidth,
                                kHeight, kWidth * 4));
    // The same data and size as in the drawing, or the positions would not match the pixels.
    const ChartLayout layout = LayOutChart(data, kWidth, kHeight);
    for (const auto& [index, mark] : marked) {
        const ChartColour colour = mark == TapFlag::Doubled ? kDoubledColour : kMissedColour;
        // The layout counts taps from 1, the vectors from 0.
        const auto tap = static_cast<double>(index + 1);
        // A triangle's centre is above its point; a diamond's is the point.
        const double up = mark == TapFlag::Doubled ? 2.0 : 0.0;
        const PanelScale& deviations = layout.deviations;
        // Image rows run downwards, so subtracting moves the sampled pixel up into the triangle.
        EXPECT_TRUE(Near(
            PixelAt(pixels, kWidth, deviations.X(tap), deviations.Y(data.deviationsMs[index]) - up),
            colour))
            << "deviation of tap " << tap;
        const PanelScale& intervals = layout.intervals;
        EXPECT_TRUE(Near(PixelAt(pixels, kWidth, intervals.X(tap),
                                 intervals.Y(data.intervalsMs[index - 1]) - up),
                         colour))
            << "interval ending at tap " << tap;
    }
    // And nowhere else in that colour: a marker at the line's middle.
    const PanelScale& deviations = layout.deviations;
    // No marked tap lies within 10,000 taps of this one. Without this check an image filled with
    // the marker's colour could pass for the doubled taps.
    EXPECT_FALSE(
        Near(PixelAt(pixels, kWidth, deviations.X(50'000), deviations.Y(0)), kDoubledColour));
}

} // namespace

} // namespace pulmetra
