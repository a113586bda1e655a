// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "capture/CaptureDisplay.h"
#include "capture/SampleObserver.h"
#include "capture/TapCapture.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace pulmetra {

// Runs the capture engine on a simulated clock, one time stamp at a time: a
// tick at each time stamp, a poll every poll interval after the first one (a
// tick before a poll at the same ms), and polls after the last tick until
// its sample has ended. Each report goes to the display as soon as the time
// stamps show that its sample has ended. The time stamps must be as
// TimeStampParser accepts them.
class Replay {
public:
    Replay(CaptureDisplay& display, SampleObserver* observer, std::string decimalSeparator);

    void Tap(std::int64_t timeStamp);
    // The polls after the last tap, until its sample has ended.
    void Finish();

private:
    void PollBefore(std::int64_t offset);
    std::int64_t FirstEndingPoll() const;

    // Times are kept as offsets from the first time stamp, which the parser
    // has checked to fit, with room for the closing polls.
    std::int64_t FStart = 0;
    std::int64_t FNow = 0;
    std::int64_t FNextPoll = 0;
    bool FStarted = false;
    TapCapture FEngine;
};

// Every line the report area would receive for these time stamps.
std::vector<std::string> ReplayReportLines(std::span<const std::int64_t> timeStamps,
                                           const std::string& decimalSeparator);

} // namespace pulmetra
