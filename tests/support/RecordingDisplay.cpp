// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/RecordingDisplay.h"

#include <utility>

namespace pulmetra {

// The events are only made when they are kept, so that a benchmark or a
// memory measure sees no more than a window's own work.

void RecordingDisplay::SetTimerText(std::string_view text) {
    FTimerText = text;
    if (FKeepEvents) {
        FEvents.push_back("timer " + FTimerText);
    }
}

void RecordingDisplay::SetTicksText(std::string_view text) {
    FTicksText = text;
    if (FKeepEvents) {
        FEvents.push_back("ticks " + FTicksText);
    }
}

void RecordingDisplay::SetDisplayColour(DisplayColour colour) {
    FColour = colour;
    if (FKeepEvents) {
        FEvents.emplace_back(colour == DisplayColour::Green ? "green" : "normal");
    }
}

void RecordingDisplay::AppendReportLine(std::string_view line) {
    if (FLineCheck) {
        FLineCheck(line);
    }
    FLines.emplace_back(line);
    if (FKeepEvents) {
        FEvents.push_back("| " + FLines.back());
    }
}

std::vector<std::string> RecordingDisplay::TakeEvents() {
    return std::exchange(FEvents, {});
}

} // namespace pulmetra
