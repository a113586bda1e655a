// SPDX-License-Identifier: GPL-3.0-or-later
#include "win32/FormLayout.h"

#include <algorithm>
#include <cstdint>

namespace pulmetra {

namespace {

// Turns lengths laid out at the base DPI into pixels at another, and keeps a frame inside an area,
// with each axis worked out on its own.
int PlaceAlong(int start, int extent, int wanted, int size) {
    if (size >= extent) {
        return start;
    }
    return std::clamp(wanted, start, start + extent - size);
}

} // namespace

int ScaleToDpi(int pixels, int dpi) {
    const std::int64_t scaled = std::int64_t{pixels} * dpi;
    // Half the divisor is added away from zero because the division truncates: -11 at 120 dpi
    // gives -1320, then -1368 / 96 = -14.
    const std::int64_t half = form_layout::kBaseDpi / 2;
    return static_cast<int>(scaled >= 0 ? (scaled + half) / form_layout::kBaseDpi
                                        : (scaled - half) / form_layout::kBaseDpi);
}

PixelRect ScaleToDpi(const PixelRect& rect, int dpi) {
    return {ScaleToDpi(rect.left, dpi), ScaleToDpi(rect.top, dpi), ScaleToDpi(rect.width, dpi),
            ScaleToDpi(rect.height, dpi)};
}

PixelPoint PlaceWithin(const PixelRect& available, PixelPoint wanted, PixelSize frame) {
    return {PlaceAlong(available.left, available.width, wanted.x, frame.width),
            PlaceAlong(available.top, available.height, wanted.y, frame.height)};
}

} // namespace pulmetra
