// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace pulmetra {

// Where a window's frame goes, wanted with its top left corner at `wanted`:
// there, where the whole frame fits within `available`; else moved in as
// little as needed. Along a side where the frame is larger than the area its
// top or left edge stays at the area's, so the title bar can be reached.
QPoint PlaceWithin(const QRect& available, const QPoint& wanted, const QSize& frame);

} // namespace pulmetra
