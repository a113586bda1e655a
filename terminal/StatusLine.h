// SPDX-License-Identifier: GPL-3.0-or-later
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

// How the status line's terminal is written to.
enum class LineStyle {
    Plain,   // no escape sequences at all
    Escapes, // erasing, without colour
    Colour,  // erasing, and green while capturing
};

// Plain when TERM is unset, empty, "dumb" or "unknown", as a terminal that
// cannot take escapes says of itself; otherwise colour unless NO_COLOR is set
// to anything but the empty string. Null: the variable is not set.
LineStyle StatusLineStyle(const char* term, const char* noColour);

// "00:00:01.234  Ticks: 5  101.7 ± 4.5 BPM", without colour.
std::string StatusLineText(const StatusLine& status);

struct RenderedLine {
    std::string bytes;
    std::size_t width = 0; // in columns
};

// The bytes that rewrite the status line in place: back to its start, the
// text cut to fit within columns (0: no limit) so that it never wraps, and
// whatever the line showed before cleared. The cursor is left at the start
// of the line, where it stays put when a terminal window narrows and rewraps
// its lines; with escapes everything below it is cleared too, which takes
// away the pieces a wider line leaves after such a rewrap. Without escapes,
// blanks cover the previous line, previousWidth columns wide.
RenderedLine RenderStatusLine(const StatusLine& status, LineStyle style, std::size_t columns,
                              std::size_t previousWidth);

// The bytes that clear a status line width columns wide, leaving the cursor
// at its start for a line printed in its place.
std::string EraseStatusLine(LineStyle style, std::size_t width);

} // namespace pulmetra
