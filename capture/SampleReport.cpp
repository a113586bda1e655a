// SPDX-License-Identifier: GPL-3.0-or-later
#include "capture/SampleReport.h"

#include "capture/FixedDecimal.h"

namespace pulmetra {

namespace {

// Turns a sample's measures into the text lines of its report. One overload fills a vector the
// caller keeps, the other wraps it and returns a new vector, so both give the same text. Measures
// make eight lines and their absence makes one.
std::string DeviationLine(std::string_view name, std::int32_t deviationMs,
                          const std::optional<std::int64_t>& percentage) {
    // The milliseconds show even where no percentage exists: 12 without one ends in "12 ms (n/a)".
    return "Average " + std::string(name) + " deviation: " + std::to_string(deviationMs) + " ms (" +
           (percentage ? std::to_string(*percentage) + " %" : std::string("n/a")) + ")";
}

} // namespace

std::vector<std::string> SampleReportLines(const std::optional<SampleMeasures>& measures,
                                           std::string_view decimalSeparator) {
    std::vector<std::string> lines;
    SampleReportLines(measures, decimalSeparator, lines);
    return lines;
}

// The number of lines made here must match kMeasuredReportLines and kSingleStrokeReportLines less
// the leading empty line, because the archive finds reports by those constants alone.
void SampleReportLines(const std::optional<SampleMeasures>& measures,
                       std::string_view decimalSeparator, std::vector<std::string>& lines) {
    if (!measures) {
        lines.resize(1);
        lines[0] = "Single stroke sample, ignoring.";
        return;
    }
    constexpr std::size_t kBpmWidth = 3;
    lines = {
        "Finished sample:",
        "Length: " + std::to_string(measures->lengthMs) + " ms",
        "Tick count: " + std::to_string(measures->tickCount),
        "Estimated BPM: " + FormatFixed(measures->bpm, 2, decimalSeparator, kBpmWidth),
        "Estimated tact: " + std::to_string(measures->tactMs) + " ms",
        DeviationLine("square", measures->squareDeviationMs, measures->squarePercent),
        DeviationLine("linear", measures->linearDeviationMs, measures->linearPercent),
        DeviationLine("absolute", measures->absoluteDeviationMs, measures->absolutePercent),
    };
}

} // namespace pulmetra
