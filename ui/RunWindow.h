// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ui/DisplayCheck.h"

#include <functional>

namespace pulmetra {

class TapSourceSet;
class TempoOutputSet;

// Whether the window can be opened here: this process's environment, with a
// display that takes too long to accept a client counted as not answering.
DisplayCheckResult CheckSystemDisplay();

// Opens the main window on the display the check found and runs the message
// loop until the window is closed; returns the loop's exit status. Taps from
// the sources too, when given, with those that openLater adds once the
// window has been painted: their set-up is work the first paint does not
// need. Each sample's tempo goes to the outputs, when given.
int RunWindow(int& argc, char* argv[], const DisplayCheckResult& display,
              TapSourceSet* sources = nullptr, TempoOutputSet* outputs = nullptr,
              const std::function<void(TapSourceSet&)>& openLater = {});

} // namespace pulmetra
