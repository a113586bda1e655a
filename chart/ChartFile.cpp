// SPDX-License-Identifier: GPL-3.0-or-later
#include "chart/ChartFile.h"

#include "chart/ChartDrawing.h"

#include <cairo-svg.h>
#include <cairo.h>
#include <memory>

namespace pulmetra {

namespace {

// Renders a chart through cairo, either into the bytes of a PNG or SVG file or straight into a
// caller's pixels. Both entry points make a surface of their kind and pass it to Draw, which runs
// DrawChart on a fresh context and returns the first failure. File bytes arrive through Append,
// with the result's string as closure. Surfaces and contexts are held in unique_ptr, so early
// returns release them too.
struct SurfaceRelease {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct ContextRelease {
    void operator()(cairo_t* context) const { cairo_destroy(context); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceRelease>;
using Context = std::unique_ptr<cairo_t, ContextRelease>;

cairo_status_t Append(void* closure, const unsigned char* data, unsigned int length) {
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): cairo hands out bytes
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// Draws on the surface; the context's or the surface's failure, if any.
cairo_status_t Draw(cairo_surface_t* surface, const ChartData& data, int width, int height) {
    // cairo's create functions return an error surface, not null, so this one check covers a
    // failed creation for every caller.
    if (const cairo_status_t status = cairo_surface_status(surface);
        status != CAIRO_STATUS_SUCCESS) {
        return status;
    }
    const Context context(cairo_create(surface));
    DrawChart(context.get(), data, width, height);
    // A context keeps its first error and ignores later drawing, so one check after DrawChart
    // covers all its calls.
    if (const cairo_status_t status = cairo_status(context.get()); status != CAIRO_STATUS_SUCCESS) {
        return status;
    }
    return cairo_surface_status(surface);
}

ChartFile Failed(cairo_status_t status) {
    return {{}, cairo_status_to_string(status)};
}

} // namespace

std::string_view ChartFileExtension(ChartFileFormat format) {
    return format == ChartFileFormat::Png ? "png" : "svg";
}

ChartFile RenderChartFile(const ChartData& data, ChartFileFormat format, int width, int height) {
    ChartFile file;
    if (format == ChartFileFormat::Svg) {
        // file is declared before the surface and so outlives it: on the failure path, destroying
        // the surface can still write to file.bytes.
        const Surface surface(
            cairo_svg_surface_create_for_stream(&Append, &file.bytes, width, height));
        if (const cairo_status_t status = Draw(surface.get(), data, width, height);
            status != CAIRO_STATUS_SUCCESS) {
            return Failed(status);
        }
        // The document's end goes out when the surface is finished.
        cairo_surface_finish(surface.get());
        // Finishing writes too and can fail; the status stays readable afterwards.
        if (const cairo_status_t status = cairo_surface_status(surface.get());
            status != CAIRO_STATUS_SUCCESS) {
            return Failed(status);
        }
        return file;
    }
    const Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    if (const cairo_status_t status = Draw(surface.get(), data, width, height);
        status != CAIRO_STATUS_SUCCESS) {
        return Failed(status);
    }
    if (const cairo_status_t status =
            cairo_surface_write_to_png_stream(surface.get(), &Append, &file.bytes);
        status != CAIRO_STATUS_SUCCESS) {
        return Failed(status);
    }
    return file;
}

bool DrawChartPixels(const ChartData& data, unsigned char* pixels, int width, int height,
                     int stride) {
    // cairo draws in the caller's memory and never frees it. A stride it rejects, such as one that
    // is not a multiple of 4, gives an error surface, which Draw reports.
    const Surface surface(
        cairo_image_surface_create_for_data(pixels, CAIRO_FORMAT_ARGB32, width, height, stride));
    const bool drawn = Draw(surface.get(), data, width, height) == CAIRO_STATUS_SUCCESS;
    // Pending drawing must reach the pixels before the caller reads them.
    cairo_surface_flush(surface.get());
    return drawn;
}

} // namespace pulmetra
