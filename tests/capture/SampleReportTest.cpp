// SPDX-License-Identifier: GPL-3.0-or-later
#include "capture/SampleReport.h"

#include "tests/support/FakeClock.h"
#include "tests/support/WorkedExample.h"

#include <gtest/gtest.h>

namespace pulmetra {

namespace {

// Runs tick times through MeasureSample and its result through SampleReportLines, then compares
// the whole list of lines with the expected text. The table covers samples with no positive span,
// rounding, signs of deviations and very large values, while a separate test covers the decimal
// separator. Expected reports come from the shared worked example or are put together here from
// the values that differ.
std::vector<std::int64_t> TicksAt(std::initializer_list<std::int64_t> offsets) {
    return offsets;
}

// Length and tact get their unit here; the three deviations are passed as finished text, because
// their percentage can be a number or n/a.
std::vector<std::string> FinishedReport(const char* length, const char* count, const char* bpm,
                                        const char* tact, const char* square, const char* linear,
                                        const char* absolute) {
    return {"Finished sample:",
            std::string("Length: ") + length + " ms",
            std::string("Tick count: ") + count,
            std::string("Estimated BPM: ") + bpm,
            std::string("Estimated tact: ") + tact + " ms",
            std::string("Average square deviation: ") + square,
            std::string("Average linear deviation: ") + linear,
            std::string("Average absolute deviation: ") + absolute};
}

// Expected whenever the last tick is not later than the first, however many ticks there are: {0,
// 300, -5} counts as a single stroke too.
const std::vector<std::string> kSingleStroke = {"Single stroke sample, ignoring."};

struct ReportCase {
    const char* name;
    std::vector<std::int64_t> ticks;
    std::vector<std::string> lines;
};

class SampleReportTest : public testing::TestWithParam<ReportCase> {};

TEST_P(SampleReportTest, WritesTheReportLines) {
    EXPECT_EQ(SampleReportLines(MeasureSample(GetParam().ticks), "."), GetParam().lines);
}

// Deviations are measured from an even grid that starts at the first tick. For {0, 480, 1000} the
// tact is 500, so the ticks are 20 ms early and 0 ms off: the signed mean is -10, the mean size
// 10, and the root of the summed squares over two intervals also 10, each 2 % of 500. In
// HalfTactGoesToEven, 1001 / 2 = 500.5 becomes 500, while the BPM still comes from the exact
// length: 120,000 / 1001 = 119.88.
INSTANTIATE_TEST_SUITE_P(
    Samples, SampleReportTest,
    testing::Values(
        ReportCase{"WorkedExample", WorkedExampleTicks(), WorkedExampleReport()},
        ReportCase{"SingleTick", TicksAt({0}), kSingleStroke},
        ReportCase{"AllAtTheFirstStamp", TicksAt({0, 0, 0}), kSingleStroke},
        ReportCase{"LastBeforeFirst", TicksAt({0, 300, -5}), kSingleStroke},
        ReportCase{
            "Even", TicksAt({0, 500, 1000, 1500}),
            FinishedReport("1500", "4", "120.00", "500", "0 ms (0 %)", "0 ms (0 %)", "0 ms (0 %)")},
        ReportCase{
            "HalfTactGoesToEven", TicksAt({0, 500, 1001}),
            FinishedReport("1001", "3", "119.88", "500", "0 ms (0 %)", "0 ms (0 %)", "0 ms (0 %)")},
        ReportCase{"EarlyTicksGiveNegativeDeviations", TicksAt({0, 480, 1000}),
                   FinishedReport("1000", "3", "120.00", "500", "10 ms (2 %)", "10 ms (2 %)",
                                  "-10 ms (-2 %)")},
        ReportCase{"EarlyAndLateCancel", TicksAt({0, 700, 1300, 2000}),
                   FinishedReport("2000", "4", "90.00", "667", "16 ms (2 %)", "22 ms (3 %)",
                                  "0 ms (0 %)")},
        // Real clocks start far from zero; only differences count.
        ReportCase{"LateStart", WorkedExampleTicks(FakeClock::kStart), WorkedExampleReport()},
        // Two intervals per ms round the tact to 0: no percentage of it.
        ReportCase{
            "ZeroTact", TicksAt({0, 0, 0, 1}),
            FinishedReport("1", "4", "180000.00", "0", "0 ms (n/a)", "0 ms (n/a)", "0 ms (n/a)")},
        // A day-long sample with every tick but the last at the start:
        // deviation × 100 leaves the 32-bit range on the way.
        ReportCase{"DayLongAndUneven", TicksAt({0, 0, 0, 0, 86'400'000}),
                   FinishedReport("86400000", "5", "0.00", "21600000", "20204950 ms (93 %)",
                                  "32400000 ms (150 %)", "-32400000 ms (-150 %)")}),
    [](const testing::TestParamInfo<ReportCase>& info) { return info.param.name; });

TEST(SampleReport, UsesTheGivenDecimalSeparator) {
    EXPECT_EQ(SampleReportLines(MeasureSample(WorkedExampleTicks()), ","),
              WorkedExampleReport(","));
    EXPECT_EQ(WorkedExampleReport(",")[3], "Estimated BPM: 102,13");
}

} // namespace

} // namespace pulmetra
