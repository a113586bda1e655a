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

} // namespace

} // namespace pulmetra
