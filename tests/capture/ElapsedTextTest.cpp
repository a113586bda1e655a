#include "capture/ElapsedText.h"

#include <gtest/gtest.h>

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
    testing::Values(ElapsedCase{0, "00:00:00.000"}, ElapsedCase{83'456, "00:01:23.456"},
                    ElapsedCase{3'723'004, "01:02:03.004"}, ElapsedCase{86'400'000, "24:00:00.000"},
                    // Hours keep counting past a day.
                    ElapsedCase{90'061'001, "25:01:01.001"},
                    // A clock stepped back: every field keeps the sign of the span.
                    ElapsedCase{-1'500, "00:00:-01.-500"},
                    ElapsedCase{-3'723'004, "-01:-02:-03.-004"}));

} // namespace

} // namespace pulmetra
