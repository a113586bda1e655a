// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/WorkedExample.h"

namespace pulmetra {

// Adds start to each offset, so the gaps stay 600, 550, 650 and 550 ms whatever the start: with
// 1000 the stamps are 1000, 1600, 2150, 2800 and 3350.
std::vector<std::int64_t> WorkedExampleTicks(std::int64_t start) {
    std::vector<std::int64_t> times;
    times.reserve(kWorkedExampleOffsets.size());
    for (const std::int64_t offset : kWorkedExampleOffsets) {
        times.push_back(start + offset);
    }
    return times;
}

// The last offset ends in a newline too, and the stamps count from 0, as WorkedExampleTicks gives
// them by default.
std::string WorkedExampleInput() {
    std::string text;
    for (const std::int64_t offset : kWorkedExampleOffsets) {
        text += std::to_string(offset) + "\n";
    }
    return text;
}

// Only the BPM line has a decimal, so the separator touches nothing else: 60000 / 587.5 = 102.127,
// shown as 102.13 or 102,13.
std::vector<std::string> WorkedExampleReport(std::string_view decimalSeparator) {
    // Ticks at 0, 600, 1150, 1800 and 2350 ms: a tact of 587.5, a half to even.
    return {"Finished sample:",
            "Length: 2350 ms",
            "Tick count: 5",
            "Estimated BPM: 102" + std::string(decimalSeparator) + "13",
            "Estimated tact: 588 ms",
            "Average square deviation: 12 ms (2 %)",
            "Average linear deviation: 19 ms (3 %)",
            "Average absolute deviation: 6 ms (1 %)"};
}

// The blank line goes in front, which makes nine entries.
std::vector<std::string> WorkedExampleAppended(std::string_view decimalSeparator) {
    std::vector<std::string> lines = WorkedExampleReport(decimalSeparator);
    lines.insert(lines.begin(), "");
    return lines;
}

// The text opens with a bare newline, from that blank entry.
std::string WorkedExampleOutput(std::string_view decimalSeparator) {
    std::string text;
    for (const std::string& line : WorkedExampleAppended(decimalSeparator)) {
        text += line + "\n";
    }
    return text;
}

} // namespace pulmetra
