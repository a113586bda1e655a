// SPDX-License-Identifier: GPL-3.0-or-later
#include "replay/Replay.h"

#include "tests/support/RecordingDisplay.h"
#include "tests/support/WorkedExample.h"

#include <gtest/gtest.h>
#include <limits>

namespace pulmetra {

namespace {

using Lines = std::vector<std::string>;

const Lines kSingleStroke = {"", "Single stroke sample, ignoring."};

Lines Replayed(std::vector<std::int64_t> stamps) {
    return ReplayReportLines(stamps, ".");
}

TEST(Replay, WorkedExamplePrintsTheWholeReport) {
    EXPECT_EQ(Replayed(WorkedExampleTicks()), WorkedExampleAppended());
}

TEST(Replay, NoTimeStampsNoOutput) {
    EXPECT_EQ(Replayed({}), Lines{});
}

// Polls fall at first + 100·k; the first one after a gap of over 2000 ms
// ends the sample, and a tick at the same ms as a poll comes first.
TEST(Replay, TickAtThePollThatWouldEndTheSampleJoinsIt) {
    const Lines joined = Replayed({0, 2100});
    ASSERT_EQ(joined.size(), 9u);
    EXPECT_EQ(joined[2], "Length: 2100 ms");
    EXPECT_EQ(Replayed({0, 2101}),
              (Lines{kSingleStroke[0], kSingleStroke[1], kSingleStroke[0], kSingleStroke[1]}));
}

TEST(Replay, PollsRunFromTheFirstTimeStampOn) {
    // Polls at 1050 + 100·k: the one at 3150 sees a gap of 2001 and ends the
    // sample; with a gap of 2000 the tick at 3160 comes before the next poll.
    EXPECT_EQ(Replayed({1050, 1149, 3160}).size(), 9u + 2u);
    EXPECT_EQ(Replayed({1050, 1150, 3160}).size(), 9u);
}

TEST(Replay, YearsBetweenSamplesReplayAtOnce) {
    constexpr std::int64_t kCentury = 100LL * 365 * 86'400'000;
    const Lines lines = Replayed({0, 500, kCentury, kCentury + 500, 2 * kCentury});
    ASSERT_EQ(lines.size(), 9u + 9u + 2u);
    EXPECT_EQ(lines[12], "Tick count: 2");
    EXPECT_EQ(lines[19], "Single stroke sample, ignoring.");
}

TEST(Replay, SampleLongerThanADayIsCutAtTheSpanLimit) {
    std::vector<std::int64_t> stamps;
    for (std::int64_t t = 0; t <= 86'400'000 + 4'000; t += 2'000) {
        stamps.push_back(t);
    }
    const Lines lines = Replayed(stamps);
    // The poll at 86 400 100 ends the first sample; the rest start another.
    ASSERT_EQ(lines.size(), 9u + 9u);
    EXPECT_EQ(lines[2], "Length: 86400000 ms");
    EXPECT_EQ(lines[3], "Tick count: 43201");
    EXPECT_EQ(lines[12], "Tick count: 2");
}

// The polls of a pause only refresh the elapsed time, which a replay shows
// no one: only the poll that ends a sample comes through, however long the
// pause, and the report is the same.
TEST(Replay, PollsThatOnlyShowTheElapsedTimeAreSkipped) {
    RecordingDisplay display;
    Replay replay(display, nullptr, ".");
    // Ticks 1.9 s apart for an hour, then a sample of one tick.
    std::vector<std::int64_t> stamps;
    for (std::int64_t t = 0; t <= 3'600'000; t += 1'900) {
        stamps.push_back(t);
        replay.Tap(t);
    }
    replay.Tap(4'000'000);
    replay.Finish();
    Lines timerTexts;
    for (const std::string& event : display.TakeEvents()) {
        if (event.starts_with("timer ")) {
            timerTexts.push_back(event.substr(6));
        }
    }
    EXPECT_EQ(timerTexts, (Lines{"00:59:58.600", "00:00:00.000"}));
    stamps.push_back(4'000'000);
    EXPECT_EQ(display.Lines(), ReplayReportLines(stamps, "."));
    EXPECT_EQ(display.Lines()[3], "Tick count: 1895");
}

TEST(Replay, WorksAtTheEdgesOfTheTimeRange) {
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t kTop = std::numeric_limits<std::int64_t>::max() - 2'200;
    EXPECT_EQ(Replayed({kMin, kMin + 500}).size(), 9u);
    EXPECT_EQ(Replayed({kTop - 500, kTop}).size(), 9u);
}

// Marked inputs: the samples are the marks', whatever the gaps and spans.
constexpr SampleMark kMark;

struct MarkedCase {
    const char* name;
    std::vector<ReplayEntry> entries;
    // The tick counts of the samples reported, 1 for a single stroke.
    std::vector<std::size_t> tickCounts;
};

// The samples' tick counts as the lines report them.
std::vector<std::size_t> ReportedTickCounts(const Lines& lines) {
    std::vector<std::size_t> counts;
    for (const std::string& line : lines) {
        if (line == kSingleStroke[1]) {
            counts.push_back(1);
        } else if (line.starts_with("Tick count: ")) {
            counts.push_back(std::stoul(line.substr(12)));
        }
    }
    return counts;
}

class MarkedReplayTest : public testing::TestWithParam<MarkedCase> {};

TEST_P(MarkedReplayTest, EndsSamplesAtTheMarksOnly) {
    EXPECT_EQ(ReportedTickCounts(ReplayReportLines(GetParam().entries, ".")),
              GetParam().tickCounts);
}

constexpr std::int64_t kDay = 86'400'000;

// A tap every 2 s for a day, and one 150 ms after the last.
std::vector<ReplayEntry> DayOfTaps(bool marked) {
    std::vector<ReplayEntry> entries;
    if (marked) {
        entries.emplace_back(kMark);
    }
    for (std::int64_t t = 0; t <= kDay; t += 2'000) {
        entries.emplace_back(t);
    }
    entries.emplace_back(kDay + 150);
    return entries;
}

INSTANTIATE_TEST_SUITE_P(
    Entries, MarkedReplayTest,
    testing::Values(
        // Unmarked, the poll at 2600 ends the sample 2090 ms after its tick.
        MarkedCase{"UnmarkedGapOf2090Ends", {0, 520, 2610}, {2, 1}},
        MarkedCase{"MarkedGapOf2090Joins", {kMark, 0, 520, 2610}, {3}},
        // Unmarked, the poll at a day and 100 ms ends the sample.
        MarkedCase{"UnmarkedSpanOverADayEnds", DayOfTaps(false), {kDay / 2'000 + 1, 1}},
        MarkedCase{"MarkedSpanOverADayJoins", DayOfTaps(true), {kDay / 2'000 + 2}},
        MarkedCase{"MarksEndSamplesWithShortGaps", {kMark, 0, 500, kMark, 1000, 1500}, {2, 2}},
        MarkedCase{"SingleStrokes", {kMark, 0, kMark, 10, kMark, 20, 20}, {1, 1, 1}},
        MarkedCase{"EmptyMarkedSamplesReportNothing", {kMark, kMark, 5, kMark}, {1}},
        // The clock set back between samples, and within one.
        MarkedCase{"BackwardsBetweenSamples", {kMark, 1000, 1500, kMark, 0, 500}, {2, 2}},
        MarkedCase{"BackwardsWithinASampleIsASingleStroke", {kMark, 1000, 500}, {1}},
        // Unmarked up to the first mark, which ends the sample in progress.
        MarkedCase{"MarkAfterUnmarkedTaps", {0, 520, 2610, kMark, 2700, 3200}, {2, 1, 2}}),
    [](const testing::TestParamInfo<MarkedCase>& info) { return info.param.name; });

TEST(Replay, MarkedSampleReportsAsTheUnmarked) {
    std::vector<ReplayEntry> entries = {kMark};
    for (const std::int64_t tick : WorkedExampleTicks(1'000)) {
        entries.emplace_back(tick);
    }
    EXPECT_EQ(ReplayReportLines(entries, "."), WorkedExampleAppended());
    // Even at the top of the range, where the mark's clock is nearest its end.
    constexpr std::int64_t kTop = std::numeric_limits<std::int64_t>::max() - 2'200 - 2'350;
    std::vector<ReplayEntry> top = {kMark};
    for (const std::int64_t tick : WorkedExampleTicks(kTop)) {
        top.emplace_back(tick);
    }
    EXPECT_EQ(ReplayReportLines(top, "."), WorkedExampleAppended());
}

} // namespace

} // namespace pulmetra
