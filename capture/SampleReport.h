#pragma once

#include "Tick.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The tempo and evenness of a finished sample of two or more ticks.
struct SampleMeasures {
    std::int64_t lengthMs = 0;
    std::size_t tickCount = 0;
    double bpm = 0.0;
    std::int32_t tactMs = 0;
    std::int32_t squareDeviationMs = 0;
    std::int32_t linearDeviationMs = 0;
    std::int32_t absoluteDeviationMs = 0;
};

// None when the sample has fewer than two ticks or does not end later than
// it starts.
std::optional<SampleMeasures> MeasureSample(const TickList& ticks);

// The report's lines after its leading empty line.
std::vector<std::string> SampleReportLines(const TickList& ticks,
                                           std::string_view decimalSeparator);
