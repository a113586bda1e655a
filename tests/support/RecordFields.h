// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

namespace pulmetra {

// A sample record's fields, in order, written out here rather than taken from
// the export library: what the CSV header and the JSON keys must be.
inline const std::vector<std::string> kRecordFields = {
    "sample",
    "first_ms",
    "last_ms",
    "length_ms",
    "tick_count",
    "bpm",
    "tact_ms",
    "square_deviation_ms",
    "square_deviation_percent",
    "linear_deviation_ms",
    "linear_deviation_percent",
    "absolute_deviation_ms",
    "absolute_deviation_percent",
    "single_stroke",
};

} // namespace pulmetra
