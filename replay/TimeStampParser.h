// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "export/TapFile.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pulmetra {

// What is wrong with a replay input, and where; line 0 is the file as a whole.
struct InputFault {
    std::size_t line = 0;
    std::string message;
};

struct ParsedLine {
    std::optional<std::int64_t> timeStamp; // none for a blank or comment line
    std::optional<InputFault> fault;
    bool sampleMark = false; // the line starts a sample
};

// Reads recorded time stamps line by line: one signed 64-bit count of ms per
// line, white space around it allowed, blank lines and #-comments skipped,
// and a UTF-8 byte-order mark at the very start too.
// Rejects a decreasing time stamp, and any whose distance from the first, or
// the polls needed to end its sample, would not fit in 64 bits. Keeps only
// the first and the last time stamp, so any length of input can stream.
// From the first kSampleMark line on, samples end only at such lines, so the
// order of time stamps no longer matters to the replay: they may then go
// backwards, as the window's clock may have been set back.
class TimeStampParser {
public:
    ParsedLine AddLine(std::string_view line);

    std::size_t LineNumber() const { return FLineNumber; }

private:
    std::optional<std::string> CheckTimeStamp(std::int64_t timeStamp) const;

    std::size_t FLineNumber = 0;
    std::optional<std::int64_t> FFirst;
    std::optional<std::int64_t> FLast;
    bool FMarked = false;
};

} // namespace pulmetra
