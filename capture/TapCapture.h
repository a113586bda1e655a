#pragma once

#include "CaptureDisplay.h"
#include "DecimalSeparator.h"
#include "LocalTimeMs.h"
#include "Tick.h"

#include <cstdint>
#include <functional>
#include <string>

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
    void TickCommand();
    // The timer poll, every kPollIntervalMs for the whole life of the owner.
    void TimerPoll();

    bool Capturing() const { return FCapturing; }
    const TickList& Ticks() const { return FTicks; }
    const TTick* FirstTick() const { return FFirstTick; }
    const TTick* LastTick() const { return FLastTick; }

private:
    void AddTick();
    void StartSample();
    void ClearTicks();
    void ShowElapsed(std::int64_t time);
    void FinishSample();
    void ReportSample();

    CaptureDisplay& FDisplay;
    const Clock FClock;
    const std::string FDecimalSeparator;

    bool FCapturing = false;
    TickList FTicks;
    const TTick* FFirstTick = nullptr;
    const TTick* FLastTick = nullptr;
};
