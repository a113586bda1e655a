#pragma once

#include <cstddef>
#include <string>

namespace pulmetra {

// What the one status line shows: the two displays of the engine and, while
// a sample runs with enough ticks, the live tempo.
struct StatusLine {
    std::string timerText;
    std::string ticksText;
    bool green = false;
    std::string tempoText; // empty: no estimate on show

    bool operator==(const StatusLine&) const = default;
};

// "00:00:01.234  Ticks: 5  101.7 ± 4.5 BPM", without colour.
std::string StatusLineText(const StatusLine& status);

// The bytes that rewrite the line the cursor is on: back to its start, the
// text cut to fit within columns (0: no limit) so that it never wraps, green
// while capturing when colour is wanted, and the rest of the line cleared.
std::string RenderStatusLine(const StatusLine& status, bool colour, std::size_t columns);

} // namespace pulmetra
