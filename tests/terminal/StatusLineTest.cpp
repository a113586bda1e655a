#include "terminal/StatusLine.h"

#include "capture/EnvironmentLocale.h"
#include "terminal/TempoText.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace pulmetra {

namespace {

const StatusLine kCapturing{"00:00:01.800", "4", true, "101.7 ± 19.6 BPM"};

TEST(StatusLineTest, TextShowsTheDisplaysAndTheTempoWhenThereIsOne) {
    EXPECT_EQ(StatusLineText({"00:00:00.000", "0", false, ""}), "00:00:00.000  Ticks: 0");
    EXPECT_EQ(StatusLineText(kCapturing), "00:00:01.800  Ticks: 4  101.7 ± 19.6 BPM");
}

TEST(StatusLineTest, GreenOnlyWhileCapturingAndWhenColourIsWanted) {
    const std::string text = StatusLineText(kCapturing);
    EXPECT_EQ(RenderStatusLine(kCapturing, true, 0), "\r\x1b[32m" + text + "\x1b[0m\x1b[K");
    EXPECT_EQ(RenderStatusLine(kCapturing, false, 0), "\r" + text + "\x1b[K");
    StatusLine idle = kCapturing;
    idle.green = false;
    EXPECT_EQ(RenderStatusLine(idle, true, 0), "\r" + text + "\x1b[K");
}

TEST(StatusLineTest, CutToLeaveTheLastColumnFree) {
    // "±" is two bytes in one column, and is kept or cut whole.
    const struct {
        std::size_t columns;
        std::string text;
    } cases[] = {
        {0, "00:00:01.800  Ticks: 4  101.7 ± 19.6 BPM"},
        {41, "00:00:01.800  Ticks: 4  101.7 ± 19.6 BPM"},
        {40, "00:00:01.800  Ticks: 4  101.7 ± 19.6 BP"},
        {32, "00:00:01.800  Ticks: 4  101.7 ±"},
        {31, "00:00:01.800  Ticks: 4  101.7 "},
        {1, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RenderStatusLine(kCapturing, false, c.columns), "\r" + c.text + "\x1b[K")
            << c.columns;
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

TEST(TempoTextTest, PlusMinusSignFollowsTheCharacterSet) {
    const char* const saved = std::getenv("LC_ALL");
    const std::string savedValue = saved ? saved : "";
    setenv("LC_ALL", "C.UTF-8", 1);
    EXPECT_EQ(EnvironmentPlusMinusSign(), "±");
    setenv("LC_ALL", "C", 1);
    EXPECT_EQ(EnvironmentPlusMinusSign(), "+/-");
    if (saved) {
        setenv("LC_ALL", savedValue.c_str(), 1);
    } else {
        unsetenv("LC_ALL");
    }
}

} // namespace

} // namespace pulmetra
