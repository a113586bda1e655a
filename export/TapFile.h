// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "export/ReportSink.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace pulmetra {

// The line that starts a sample in a file of taps: neither a time stamp nor
// a comment, so no replay input written before such files existed holds it.
inline constexpr std::string_view kSampleMark = "@sample";

// A file of taps as --replay reads it back: a comment line saying what it
// is, then each sample as its mark and one time stamp a line.
void AppendTapFileHeader(ReportSink& sink);
void AppendTapFileSample(std::span<const std::int64_t> taps, ReportSink& sink);

} // namespace pulmetra
