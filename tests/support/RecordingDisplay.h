// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "capture/CaptureDisplay.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace pulmetra {

// A display that keeps what a window would show: the timer and tick texts,
// their colour and the report area's lines; and every operation in order,
// unless told to drop them (for a long run where only the state matters).
class RecordingDisplay final : public CaptureDisplay {
public:
    enum class Events { Kept, Dropped };

    explicit RecordingDisplay(Events events = Events::Kept) : FKeepEvents(events == Events::Kept) {}

    void SetTimerText(std::string_view text) override;
    void SetTicksText(std::string_view text) override;
    void SetDisplayColour(DisplayColour colour) override;
    void AppendReportLine(std::string_view line) override;

    const std::string& TimerText() const { return FTimerText; }
    const std::string& TicksText() const { return FTicksText; }
    DisplayColour Colour() const { return FColour; }
    // Every report line so far, in order.
    const std::vector<std::string>& Lines() const { return FLines; }

    // The operations since the last call, each as one readable entry:
    // "timer TEXT", "ticks TEXT", "green", "normal", "| LINE".
    std::vector<std::string> TakeEvents();

    // Called with each report line before it is kept, e.g. to check that
    // lines come only when they may.
    void CheckEachLine(std::function<void(std::string_view)> check) {
        FLineCheck = std::move(check);
    }

private:
    const bool FKeepEvents;
    std::string FTimerText;
    std::string FTicksText;
    DisplayColour FColour = DisplayColour::WindowText;
    std::vector<std::string> FLines;
    std::vector<std::string> FEvents;
    std::function<void(std::string_view)> FLineCheck;
};

} // namespace pulmetra
