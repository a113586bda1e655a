// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string_view>

namespace pulmetra {

enum class DisplayColour {
    Green,      // while a sample is being captured
    WindowText, // idle: the normal text colour
};

// Everything the capture engine shows goes through these four operations;
// a window, a terminal or a replay carries them out.
class CaptureDisplay {
public:
    virtual ~CaptureDisplay() = default;

    virtual void SetTimerText(std::string_view text) = 0;
    virtual void SetTicksText(std::string_view text) = 0;
    // Always both displays, the timer first.
    virtual void SetDisplayColour(DisplayColour colour) = 0;
    virtual void AppendReportLine(std::string_view line) = 0;
};

} // namespace pulmetra
