// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "capture/CaptureDisplay.h"
#include "capture/SampleObserver.h"
#include "capture/Tick.h"
#include "platform/EnvironmentLocale.h"
#include "platform/LocalTimeMs.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pulmetra {

// The local millisecond clock; tests and the replay drive their own.
using Clock = std::function<std::int64_t()>;

// The sample state and its operations: turns tick commands and timer polls
// into samples and reports them through a CaptureDisplay. Constructing it is
// the window's creation of the tick list; destroying it drops a sample still
// being captured without a report.
class TapCapture {
public:
    static constexpr std::int64_t kMaxGapMs = 2'000;
    static constexpr std::int64_t kMaxSpanMs = 86'400'000;
    static constexpr std::int64_t kPollIntervalMs = 100;

    explicit TapCapture(CaptureDisplay& display, Clock clock = &LocalTimeMs,
                        std::string decimalSeparator = EnvironmentDecimalSeparator());
    ~TapCapture();

    TapCapture(const TapCapture&) = delete;
    TapCapture& operator=(const TapCapture&) = delete;

    // The tick command: Tick button, its keys, or any other front end's tap.
    // A front end that knows when the press happened passes that time; the
    // tick is stamped with the clock otherwise.
    void TickCommand(std::optional<std::int64_t> pressTime = std::nullopt);
    // The timer poll, every kPollIntervalMs for the whole life of the owner.
    void TimerPoll();

    // Optional; it must outlive the engine or be replaced first.
    void SetObserver(SampleObserver* observer) { FObserver = observer; }

    bool Capturing() const { return FCapturing; }
    const TickList& Ticks() const { return FTicks; }
    const TTick* FirstTick() const { return FFirstTick; }
    const TTick* LastTick() const { return FLastTick; }

private:
    void AddTick(std::optional<std::int64_t> pressTime);
    void StartSample();
    void ClearTicks();
    void ShowElapsed(std::int64_t time);
    void FinishSample();
    void ReportSample();

    CaptureDisplay& FDisplay;
    const Clock FClock;
    const std::string FDecimalSeparator;
    SampleObserver* FObserver = nullptr;

    bool FCapturing = false;
    TickList FTicks;
    const TTick* FFirstTick = nullptr;
    const TTick* FLastTick = nullptr;

    std::vector<std::string> FReportLines; // kept for their memory only
};

} // namespace pulmetra
