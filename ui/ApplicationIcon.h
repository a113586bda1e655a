// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>

class QWindow;

namespace pulmetra {

// The application's icon: the 32 x 32 and 48 x 48 pictures the program
// embeds under ":/icons".
QIcon ApplicationIcon();

// Gives the application its icon once the window has been exposed, and with
// that painted, for the first time: reading the pictures is work that the
// first paint does not need.
void SetApplicationIconAfterFirstPaint(QWindow& window);

} // namespace pulmetra
