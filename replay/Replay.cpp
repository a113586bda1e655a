#include "replay/Replay.h"

#include "capture/CaptureDisplay.h"
#include "capture/TapCapture.h"

#include <algorithm>
#include <limits>

namespace pulmetra {

namespace {

class ReportCollector final : public CaptureDisplay {
public:
    void SetTimerText(std::string_view /*text*/) override {}
    void SetTicksText(std::string_view /*text*/) override {}
    void SetDisplayColour(DisplayColour /*colour*/) override {}
    void AppendReportLine(std::string_view line) override { FLines.emplace_back(line); }

    std::vector<std::string> FLines;
};

constexpr std::int64_t kPollInterval = TapCapture::kPollIntervalMs;

// The first poll at or after the given offset from the first time stamp.
std::int64_t FirstPollFrom(std::int64_t offset) {
    return (offset + kPollInterval - 1) / kPollInterval * kPollInterval;
}

} // namespace

std::vector<std::string> ReplayReportLines(std::span<const std::int64_t> timeStamps,
                                           const std::string& decimalSeparator) {
    ReportCollector collector;
    if (timeStamps.empty()) {
        return {};
    }
    // Times are kept as offsets from the first time stamp, which the parser
    // has checked to fit, with room for the closing polls.
    const std::int64_t start = timeStamps.front();
    std::int64_t now = start;
    TapCapture engine(
        collector, [&now] { return now; }, decimalSeparator);

    std::int64_t nextPoll = kPollInterval;
    const auto pollWhileCapturingUntil = [&](std::int64_t before) {
        while (engine.Capturing() && nextPoll < before) {
            now = start + nextPoll;
            engine.TimerPoll();
            nextPoll += kPollInterval;
        }
    };

    for (const std::int64_t timeStamp : timeStamps) {
        const std::int64_t offset = timeStamp - start;
        pollWhileCapturingUntil(offset);
        if (!engine.Capturing()) {
            // Polls while idle do nothing: skip them, however long the pause.
            nextPoll = std::max(nextPoll, FirstPollFrom(offset));
        }
        now = timeStamp;
        engine.TickCommand();
    }
    // The gap limit ends the last sample within a few polls.
    pollWhileCapturingUntil(std::numeric_limits<std::int64_t>::max());
    return std::move(collector.FLines);
}

} // namespace pulmetra
