// SPDX-License-Identifier: GPL-3.0-or-later
#include "capture/ElapsedText.h"

#include <gtest/gtest.h>
#include <limits>

namespace pulmetra {

namespace {

struct ElapsedCase {
    std::int64_t elapsedMs;
    const char* text;
};

class ElapsedTextTest : public testing::TestWithParam<ElapsedCase> {};

TEST_P(ElapsedTextTest, FormatsHoursMinutesSecondsAndMilliseconds) {
    EXPECT_EQ(ElapsedText(GetParam().elapsedMs), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Spans, ElapsedTextTest,
    testing::Values(
        ElapsedCase{0, "00:00:00.000"}, ElapsedCase{83'456, "00:01:23.456"},
        ElapsedCase{3'723'004, "01:02:03.004"}, ElapsedCase{86'400'000, "24:00:00.000"},
        // Hours keep counting past a day.
        ElapsedCase{90'061'001, "25:01:01.001"},
        // A clock stepped back: one minus before the size of the span.
        ElapsedCase{-1, "-00:00:00.001"}, ElapsedCase{-1'500, "-00:00:01.500"},
        // The time zone set back an hour 2162 ms into a sample.
        ElapsedCase{-3'597'838, "-00:59:57.838"}, ElapsedCase{-3'723'004, "-01:02:03.004"},
        ElapsedCase{-90'061'001, "-25:01:01.001"},
        // The extremes of the span keep their digits.
        ElapsedCase{std::numeric_limits<std::int64_t>::max(), "2562047788015:12:55.807"},
        ElapsedCase{std::numeric_limits<std::int64_t>::min(), "-2562047788015:12:55.808"}));

} // namespace

} // namespace pulmetra
