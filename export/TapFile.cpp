// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/TapFile.h"

#include <charconv>
#include <iterator>

namespace pulmetra {

// Text goes to the sink piece by piece; the leading # makes replay skip the header.
void AppendTapFileHeader(ReportSink& sink) {
    sink.Append("# Pulmetra taps: a time stamp in ms a line, each sample after its @sample "
                "line; replay with pulmetra --replay FILE\n");
}

void AppendTapFileSample(std::span<const std::int64_t> taps, ReportSink& sink) {
    sink.Append(kSampleMark);
    sink.Append("\n");
    // The longest stamp, the lowest 64-bit value, takes 20 characters with its sign, so to_chars
    // always has room.
    char digits[24];
    for (const std::int64_t tap : taps) {
        auto* const end = std::to_chars(std::begin(digits), std::end(digits), tap).ptr;
        sink.Append({std::begin(digits), end});
        sink.Append("\n");
    }
}

} // namespace pulmetra
