// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/WindowPlacement.h"

#include <algorithm>

namespace pulmetra {

namespace {

// Moves a wanted window position into an area, one axis at a time: 1800 in an area from 0 to 1920
// becomes 1520 for a frame 400 wide.
int PlaceAlong(int start, int extent, int wanted, int size) {
    if (size >= extent) {
        return start;
    }
    return std::clamp(wanted, start, start + extent - size);
}

} // namespace

QPoint PlaceWithin(const QRect& available, const QPoint& wanted, const QSize& frame) {
    return {PlaceAlong(available.left(), available.width(), wanted.x(), frame.width()),
            PlaceAlong(available.top(), available.height(), wanted.y(), frame.height())};
}

} // namespace pulmetra
