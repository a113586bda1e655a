#include "SampleReport.h"

#include "ReportNumbers.h"

#include <cmath>
#include <iterator>

namespace {

// The exact difference for any sample a clock can produce; wraps instead of
// overflowing for one that spans more than the 64-bit range.
std::int64_t TimeSinceFirst(const TTick& tick, const TTick& first) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(tick.FTime) -
                                     static_cast<std::uint64_t>(first.FTime));
}

std::string DeviationLine(std::string_view name, std::int32_t deviationMs, std::int32_t tactMs) {
    const auto percentage = DeviationPercentage(deviationMs, tactMs);
    return "Average " + std::string(name) + " deviation: " + std::to_string(deviationMs) + " ms (" +
           (percentage ? std::to_string(*percentage) + " %" : std::string("n/a")) + ")";
}

} // namespace

std::optional<SampleMeasures> MeasureSample(const TickList& ticks) {
    if (ticks.size() < 2 || ticks.back().FTime <= ticks.front().FTime) {
        return std::nullopt;
    }
    const TTick& first = ticks.front();
    const std::int64_t length = TimeSinceFirst(ticks.back(), first);
    const auto intervals = static_cast<double>(ticks.size() - 1);
    const double tact = static_cast<double>(length) / intervals;

    double sumSquares = 0.0;
    double sumMagnitudes = 0.0;
    double sumSigned = 0.0;
    std::size_t i = 1;
    for (auto tick = std::next(ticks.begin()); tick != ticks.end(); ++tick, ++i) {
        const double deviation =
            static_cast<double>(TimeSinceFirst(*tick, first)) - static_cast<double>(i) * tact;
        sumSquares += deviation * deviation;
        sumMagnitudes += std::sqrt(deviation * deviation);
        sumSigned += deviation;
    }

    SampleMeasures measures;
    measures.lengthMs = length;
    measures.tickCount = ticks.size();
    measures.bpm = intervals * 60'000.0 / static_cast<double>(length);
    measures.tactMs = RoundHalfEvenToInt32(tact);
    measures.squareDeviationMs = RoundHalfEvenToInt32(std::sqrt(sumSquares) / intervals);
    measures.linearDeviationMs = RoundHalfEvenToInt32(sumMagnitudes / intervals);
    measures.absoluteDeviationMs = RoundHalfEvenToInt32(sumSigned / intervals);
    return measures;
}

std::vector<std::string> SampleReportLines(const TickList& ticks,
                                           std::string_view decimalSeparator) {
    const auto measures = MeasureSample(ticks);
    if (!measures) {
        return {"Single stroke sample, ignoring."};
    }
    return {
        "Finished sample:",
        "Length: " + std::to_string(measures->lengthMs) + " ms",
        "Tick count: " + std::to_string(measures->tickCount),
        "Estimated BPM: " + FormatFixed2(measures->bpm, decimalSeparator),
        "Estimated tact: " + std::to_string(measures->tactMs) + " ms",
        DeviationLine("square", measures->squareDeviationMs, measures->tactMs),
        DeviationLine("linear", measures->linearDeviationMs, measures->tactMs),
        DeviationLine("absolute", measures->absoluteDeviationMs, measures->tactMs),
    };
}
