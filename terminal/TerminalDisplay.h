// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "capture/CaptureDisplay.h"
#include "terminal/StatusScreen.h"

#include <string>

namespace pulmetra {

// The engine's displays in a terminal: the two texts and their colour are
// kept for the status line, report lines go straight to the screen.
class TerminalDisplay final : public CaptureDisplay {
public:
    explicit TerminalDisplay(StatusScreen& screen) : FScreen(screen) {}

    void SetTimerText(std::string_view text) override { FTimerText = text; }
    void SetTicksText(std::string_view text) override { FTicksText = text; }
    void SetDisplayColour(DisplayColour colour) override { FColour = colour; }
    void AppendReportLine(std::string_view line) override { FScreen.PrintReportLine(line); }

    const std::string& TimerText() const { return FTimerText; }
    const std::string& TicksText() const { return FTicksText; }
    bool Green() const { return FColour == DisplayColour::Green; }

private:
    StatusScreen& FScreen;
    // What the window shows before the first tick.
    std::string FTimerText = "00:00:00.000";
    std::string FTicksText = "0";
    DisplayColour FColour = DisplayColour::WindowText;
};

} // namespace pulmetra
