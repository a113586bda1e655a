#pragma once

#include <iosfwd>
#include <string>

namespace pulmetra {

// `--replay PATH` ("-" for standard input): replays the recorded time stamps
// and writes the report lines to out, or one error line to err and nothing to
// out. Returns the exit status: 0, 1 when out cannot be written, 2 for bad
// input.
int RunReplayCommand(const std::string& path, const std::string& decimalSeparator,
                     std::ostream& out, std::ostream& err);

} // namespace pulmetra
