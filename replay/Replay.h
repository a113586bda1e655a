#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace pulmetra {

// Runs the capture engine on a simulated clock: a tick at each time stamp,
// a poll every poll interval after the first one (a tick before a poll at
// the same ms), and polls after the last tick until its sample has ended.
// Returns every line the report area would receive. The time stamps must
// be as TimeStampParser accepts them.
std::vector<std::string> ReplayReportLines(std::span<const std::int64_t> timeStamps,
                                           const std::string& decimalSeparator);

} // namespace pulmetra
