// SPDX-License-Identifier: GPL-3.0-or-later
// The window module's one entry: checks the display, then opens the window
// on it.
#include "ui/WindowEntry.h"

#include "ui/RunWindow.h"

extern "C" __attribute__((visibility("default"))) void PulmetraRunWindow(pulmetra::WindowRun* run) {
    const pulmetra::DisplayCheckResult display = pulmetra::CheckSystemDisplay();
    if (display.problem) {
        run->noDisplay = display.problem;
        return;
    }
    run->status = pulmetra::RunWindow(*run->argc, run->argv, display, run->sources, run->outputs,
                                      run->openLaterSources);
}
