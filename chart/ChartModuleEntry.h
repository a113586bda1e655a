// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>

namespace pulmetra {

// What the program hands the chart module, which it loads only when a chart
// is asked for, so that a plain replay maps no drawing or font library.
// Plain data only: the program and the module each have their own C++
// runtime.
struct SampleChartRequest {
    const std::int64_t* times = nullptr; // the sample's taps, in order
    std::size_t count = 0;
    std::size_t sampleNumber = 0;       // from 1, for the title
    const char* decimalSeparator = "."; // UTF-8
    int width = 0;
    int height = 0;
    // Takes the SVG file's bytes, in pieces.
    void (*write)(void* context, const char* bytes, std::size_t size) = nullptr;
    void* context = nullptr;
};

// The function the chart module exports, by this name, as extern "C":
// null when the chart was written, else why not (valid until the next call).
using WriteSampleChartFunction = const char* (*)(const SampleChartRequest* request);
inline constexpr char kWriteSampleChartSymbol[] = "PulmetraWriteSampleChart";
inline constexpr char kChartModuleName[] = "pulmetra-chart";

} // namespace pulmetra
