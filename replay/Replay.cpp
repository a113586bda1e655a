// SPDX-License-Identifier: GPL-3.0-or-later
#include "replay/Replay.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace pulmetra {

namespace {

constexpr std::int64_t kPollInterval = TapCapture::kPollIntervalMs;

// The first poll at or after the given offset from the first time stamp.
std::int64_t FirstPollFrom(std::int64_t offset) {
    return (offset + kPollInterval - 1) / kPollInterval * kPollInterval;
}

class ReportCollector final : public CaptureDisplay {
public:
    void SetTimerText(std::string_view /*text*/) override {}
    void SetTicksText(std::string_view /*text*/) override {}
    void SetDisplayColour(DisplayColour /*colour*/) override {}
    void AppendReportLine(std::string_view line) override { FLines.emplace_back(line); }

    std::vector<std::string> FLines;
};

} // namespace

Replay::Replay(CaptureDisplay& display, SampleObserver* observer, std::string decimalSeparator)
    : FSession(
          display, [this] { return FNow; }, std::move(decimalSeparator),
          CaptureSession::Keep::None) {
    if (observer != nullptr) {
        FSession.AddObserver(*observer);
    }
}

void Replay::Tap(std::int64_t timeStamp) {
    if (FMarked) {
        FNow = timeStamp;
        FSession.TickCommand(timeStamp);
        return;
    }
    if (!FStarted) {
        FStarted = true;
        FStart = timeStamp;
        FNextPoll = kPollInterval;
    }
    const std::int64_t offset = timeStamp - FStart;
    PollBefore(offset);
    if (!FSession.Capture().Capturing()) {
        // Polls while idle do nothing: skip them, however long the pause.
        FNextPoll = std::max(FNextPoll, FirstPollFrom(offset));
    }
    FNow = timeStamp;
    FSession.TickCommand(timeStamp);
}

void Replay::MarkSample() {
    EndSample();
    FMarked = true;
}

void Replay::Finish() {
    if (FMarked) {
        EndSample();
        return;
    }
    // The gap limit ends the last sample within a few polls.
    PollBefore(std::numeric_limits<std::int64_t>::max());
}

void Replay::EndSample() {
    if (!FSession.Capture().Capturing()) {
        return;
    }
    // The parser leaves this much room above every time stamp.
    FNow = FSession.Capture().LastTick()->FTime + TapCapture::kMaxGapMs + 1;
    FSession.TimerPoll();
}

void Replay::PollBefore(std::int64_t offset) {
    while (FSession.Capture().Capturing() && FNextPoll < offset) {
        // The polls before the first one that can end the sample only show
        // the elapsed time, which no one sees here: skip them.
        const std::int64_t ending = FirstEndingPoll();
        if (ending >= offset) {
            FNextPoll = FirstPollFrom(offset);
            return;
        }
        FNextPoll = std::max(FNextPoll, ending);
        FNow = FStart + FNextPoll;
        FSession.TimerPoll();
        FNextPoll += kPollInterval;
    }
}

// The first poll that finds the gap since the last tick, or the span since
// the first, over its limit.
std::int64_t Replay::FirstEndingPoll() const {
    const std::int64_t first = FSession.Capture().FirstTick()->FTime - FStart;
    const std::int64_t last = FSession.Capture().LastTick()->FTime - FStart;
    const std::int64_t afterGap = last + TapCapture::kMaxGapMs + 1;
    // Compared as spans, so that a sample near the end of the range cannot
    // overflow a limit it is nowhere near.
    if (last - first >= TapCapture::kMaxSpanMs - TapCapture::kMaxGapMs) {
        return FirstPollFrom(std::min(afterGap, first + TapCapture::kMaxSpanMs + 1));
    }
    return FirstPollFrom(afterGap);
}

std::vector<std::string> ReplayReportLines(std::span<const std::int64_t> timeStamps,
                                           const std::string& decimalSeparator) {
    ReportCollector collector;
    Replay replay(collector, nullptr, decimalSeparator);
    for (const std::int64_t timeStamp : timeStamps) {
        replay.Tap(timeStamp);
    }
    replay.Finish();
    return std::move(collector.FLines);
}

std::vector<std::string> ReplayReportLines(std::span<const ReplayEntry> entries,
                                           const std::string& decimalSeparator) {
    ReportCollector collector;
    Replay replay(collector, nullptr, decimalSeparator);
    for (const ReplayEntry& entry : entries) {
        if (const auto* timeStamp = std::get_if<std::int64_t>(&entry)) {
            replay.Tap(*timeStamp);
        } else {
            replay.MarkSample();
        }
    }
    replay.Finish();
    return std::move(collector.FLines);
}

} // namespace pulmetra
