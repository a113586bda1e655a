// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "capture/CaptureDisplay.h"
#include "capture/SampleObserver.h"
#include "capture/TapCapture.h"
#include "session/CaptureSession.h"

#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace pulmetra {

// Runs the capture engine on a simulated clock, one time stamp at a time: a
// tick at each time stamp, a poll every poll interval after the first one (a
// tick before a poll at the same ms), and polls after the last tick until
// its sample has ended. Each report goes to the display as soon as the time
// stamps show that its sample has ended. After a sample mark, samples end at
// the marks only: the gaps and spans that ended them live, at one phase of
// the window's poll, may not at the replay's. The time stamps must be as
// TimeStampParser accepts them.
class Replay {
public:
    Replay(CaptureDisplay& display, SampleObserver* observer, std::string decimalSeparator);

    void Tap(std::int64_t timeStamp);
    // A sample mark: the sample in progress ends here, and from now on
    // samples end only at marks.
    void MarkSample();
    // The polls after the last tap, until its sample has ended.
    void Finish();

    // Where outputs connect, as to a front end's.
    CaptureSession& Session() { return FSession; }

private:
    // Ends the sample in progress now, whatever its gap: a poll after the
    // gap limit.
    void EndSample();
    void PollBefore(std::int64_t offset);
    std::int64_t FirstEndingPoll() const;

    // Times are kept as offsets from the first time stamp, which the parser
    // has checked to fit, with room for the closing polls.
    std::int64_t FStart = 0;
    std::int64_t FNow = 0;
    std::int64_t FNextPoll = 0;
    bool FStarted = false;
    bool FMarked = false;
    CaptureSession FSession;
};

// What a replay input holds: a time stamp or a sample mark.
struct SampleMark {
    friend bool operator==(SampleMark, SampleMark) = default;
};
using ReplayEntry = std::variant<std::int64_t, SampleMark>;

// Every line the report area would receive for these time stamps.
std::vector<std::string> ReplayReportLines(std::span<const std::int64_t> timeStamps,
                                           const std::string& decimalSeparator);
// The same for time stamps and sample marks.
std::vector<std::string> ReplayReportLines(std::span<const ReplayEntry> entries,
                                           const std::string& decimalSeparator);

} // namespace pulmetra
