// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "stats/SampleMeasures.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace pulmetra {

// One ended sample as the writers take it: the numbers straight from the
// engine's measures, and the report's lines as the text shows them. The
// lines are borrowed, so that a stream of samples can reuse their memory.
struct SampleRecord {
    std::uint64_t number = 0; // from 1
    std::int64_t firstMs = 0;
    std::int64_t lastMs = 0;
    std::optional<SampleMeasures> measures; // none: a single stroke
    std::span<const std::string> lines;     // the leading empty one included
    // Every tap's time stamp, for the formats that need them (see
    // ReportFormatNeedsTaps); empty otherwise.
    std::span<const std::int64_t> taps;
};

} // namespace pulmetra
