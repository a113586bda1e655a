// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

class QWindow;

namespace pulmetra {

// Runs work from the event loop once the window has been exposed, and with
// that painted, for the first time: for what the first paint does not need.
void RunAfterFirstPaint(QWindow& window, std::function<void()> work);

} // namespace pulmetra
