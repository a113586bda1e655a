// SPDX-License-Identifier: GPL-3.0-or-later
#include "terminal/StatusLine.h"

#include "capture/TempoText.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace pulmetra {

namespace {

// Takes 40 columns but 41 bytes in UTF-8, because of the ±. The tests below build on that 40. The
// true is the green flag.
const StatusLine kCapturing{"00:00:01.800", "4", true, "101.7 ± 19.6 BPM"};

// With an empty tempo the two blanks before it go as well, so the line ends right after the tick
// count.
TEST(StatusLineTest, TextShowsTheDisplaysAndTheTempoWhenThereIsOne) {
    EXPECT_EQ(StatusLineText({"00:00:00.000", "0", false, ""}), "00:00:00.000  Ticks: 0");
    EXPECT_EQ(StatusLineText(kCapturing), "00:00:01.800  Ticks: 4  101.7 ± 19.6 BPM");
}

// An empty second value counts as unset: vt100 with "" still gets colour, while xterm with "1"
// keeps the escapes but loses the colour. A terminal name that is null, empty, dumb or unknown
// gives Plain.
TEST(StatusLineTest, StyleFollowsTermAndNoColor) {
    const struct {
        const char* term;
        const char* noColour;
        LineStyle style;
    } cases[] = {
        {"xterm-256color", nullptr, LineStyle::Colour},
        {"vt100", "", LineStyle::Colour},
        {"xterm", "1", LineStyle::Escapes},
        {nullptr, nullptr, LineStyle::Plain},
        {"", nullptr, LineStyle::Plain},
        {"dumb", nullptr, LineStyle::Plain},
        {"unknown", "", LineStyle::Plain},
    };
    for (const auto& c : cases) {
        // A null char pointer must not be streamed, hence the word in its place.
        EXPECT_EQ(StatusLineStyle(c.term, c.noColour), c.style)
            << (c.term ? c.term : "unset") << " " << (c.noColour ? c.noColour : "unset");
    }
}

// The previous width matters only for Plain, which has no escape to clear the rest of the line.
// After a line of 45, the 40 new columns are followed by 5 blanks; after one of 30, by none. At 43
// columns the last one stays free, so only 42 - 40 = 2 blanks are written, though the old line was
// 60 wide.
TEST(StatusLineTest, RedrawnInPlaceWithEscapesOnlyWhereTheyAreTaken) {
    const std::string text = StatusLineText(kCapturing); // 40 columns
    StatusLine idle = kCapturing;
    idle.green = false;
    const struct {
        const char* name;
        StatusLine status;
        LineStyle style;
        std::size_t columns;
        std::size_t previousWidth;
        std::string bytes;
    } cases[] = {
        {"green while capturing", kCapturing, LineStyle::Colour, 80, 0,
         "\r\x1b[32m" + text + "\x1b[0m\x1b[J\r"},
        {"idle", idle, LineStyle::Colour, 80, 0, "\r" + text + "\x1b[J\r"},
        {"no colour", kCapturing, LineStyle::Escapes, 80, 60, "\r" + text + "\x1b[J\r"},
        {"plain", kCapturing, LineStyle::Plain, 80, 0, "\r" + text + "\r"},
        {"plain over a longer line", kCapturing, LineStyle::Plain, 80, 45, "\r" + text + "     \r"},
        {"plain over a shorter line", kCapturing, LineStyle::Plain, 80, 30, "\r" + text + "\r"},
        {"plain, blanks within the width", kCapturing, LineStyle::Plain, 43, 60,
         "\r" + text + "  \r"},
    };
    for (const auto& c : cases) {
        const RenderedLine line = RenderStatusLine(c.status, c.style, c.columns, c.previousWidth);
        EXPECT_EQ(line.bytes, c.bytes) << c.name;
        // The width counts the columns of the text alone: neither the escapes nor the blanks that
        // cover an older line add to it.
        EXPECT_EQ(line.width, 40u) << c.name;
    }
}

// Plain writes as many blanks as the width it is given and returns to the line's start; with
// escapes the width makes no difference.
TEST(StatusLineTest, ErasedWithEscapesOrBlanks) {
    EXPECT_EQ(EraseStatusLine(LineStyle::Colour, 40), "\r\x1b[J");
    EXPECT_EQ(EraseStatusLine(LineStyle::Escapes, 40), "\r\x1b[J");
    EXPECT_EQ(EraseStatusLine(LineStyle::Plain, 5), "\r     \r");
}

// The text gets at most columns - 1, and 0 means no cut. At 41 all 40 columns fit; at 40 the final
// M goes. The ± is the 31st column, so a width of 32 just keeps it and 31 drops it.
TEST(StatusLineTest, CutToLeaveTheLastColumnFree) {
    // "±" is two bytes in one column, and is kept or cut whole.
    const struct {
        std::size_t columns;
        std::string text;
        std::size_t width;
    } cases[] = {
        {0, "00:00:01.800  Ticks: 4  101.7 ± 19.6 BPM", 40},
        {41, "00:00:01.800  Ticks: 4  101.7 ± 19.6 BPM", 40},
        {40, "00:00:01.800  Ticks: 4  101.7 ± 19.6 BP", 39},
        {32, "00:00:01.800  Ticks: 4  101.7 ±", 31},
        {31, "00:00:01.800  Ticks: 4  101.7 ", 30},
        {10, "00:00:01.", 9},
        {1, "", 0},
    };
    for (const auto& c : cases) {
        const RenderedLine line = RenderStatusLine(kCapturing, LineStyle::Escapes, c.columns, 0);
        EXPECT_EQ(line.bytes, "\r" + c.text + "\x1b[J\r") << c.columns;
        EXPECT_EQ(line.width, c.width) << c.columns;
    }
}

TEST(TempoTextTest, OneDecimalWithTheGivenSeparatorAndSign) {
    const struct {
        std::optional<TempoEstimate> estimate;
        const char* separator;
        const char* plusMinus;
        std::string text;
    } cases[] = {
        {TempoEstimate{120.0, 0.0}, ".", "±", "120.0 ± 0.0 BPM"},
        {TempoEstimate{109.0909, 72.753}, ",", "+/-", "109,1 +/- 72,8 BPM"},
        {TempoEstimate{60'000.0, 1'234'567.89}, ".", "±", "60000.0 ± 1234567.9 BPM"},
        {std::nullopt, ",", "±", "n/a BPM"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TempoText(c.estimate, c.separator, c.plusMinus), c.text);
    }
}

} // namespace

} // namespace pulmetra
