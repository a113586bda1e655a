// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pulmetra {

// The README's worked example: five taps, in ms from the first, and the
// report they end in, written out here once for every test that shows it.
inline constexpr std::array<std::int64_t, 5> kWorkedExampleOffsets = {0, 600, 1150, 1800, 2350};

// The taps' time stamps, the first at start.
std::vector<std::int64_t> WorkedExampleTicks(std::int64_t start = 0);
// The time stamps as --replay reads them: one a line.
std::string WorkedExampleInput();

// The report's eight lines, as SampleReportLines gives them.
std::vector<std::string> WorkedExampleReport(std::string_view decimalSeparator = ".");
// What the engine appends to the report area: an empty line, then the report.
std::vector<std::string> WorkedExampleAppended(std::string_view decimalSeparator = ".");
// What --replay prints: each appended line, ended by a newline.
std::string WorkedExampleOutput(std::string_view decimalSeparator = ".");

} // namespace pulmetra
