#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pulmetra {

// What is wrong with a replay input, and where; line 0 is the file as a whole.
struct InputFault {
    std::size_t line = 0;
    std::string message;
};

// Reads recorded time stamps line by line: one signed 64-bit count of ms per
// line, white space around it allowed, blank lines and #-comments skipped.
// Rejects a decreasing time stamp, and any whose distance from the first, or
// the polls needed to end its sample, would not fit in 64 bits.
class TimeStampParser {
public:
    // The fault of this line, if any; the parser keeps the line otherwise.
    std::optional<InputFault> AddLine(std::string_view line);

    const std::vector<std::int64_t>& TimeStamps() const { return FTimeStamps; }

private:
    std::optional<std::string> CheckTimeStamp(std::int64_t timeStamp) const;

    std::size_t FLineNumber = 0;
    std::vector<std::int64_t> FTimeStamps;
};

} // namespace pulmetra
