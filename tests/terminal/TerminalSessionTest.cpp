// SPDX-License-Identifier: GPL-3.0-or-later
#include "terminal/TerminalSession.h"

#include "tests/support/FakeClock.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace pulmetra {

namespace {

using Events = std::vector<std::string>;

// Every screen operation, in order, as one readable entry.
class RecordingScreen final : public StatusScreen {
public:
    void ShowStatus(const StatusLine& status) override {
        FEvents.push_back((status.green ? "green " : "normal ") + StatusLineText(status));
    }
    void PrintReportLine(std::string_view line) override {
        // The mark in front makes an empty report line an entry of its own, "| ", which the tests
        // can count and compare.
        FEvents.push_back("| " + std::string(line));
    }
    void PrintNotice(std::string_view line) override {
        FEvents.push_back("notice " + std::string(line));
    }

    // The events since the last call.
    Events Take() { return std::exchange(FEvents, {}); }

private:
    Events FEvents;
};

class TerminalSessionTest : public testing::Test {
protected:
    // The session takes the tick's time from the clock it was given, so the clock is set first.
    void TickAt(std::int64_t offset) {
        FClock.SetOffset(offset);
        FSession.Tick();
    }
    void PollAt(std::int64_t offset) {
        FClock.SetOffset(offset);
        FSession.Poll();
    }

    // The session is built from the screen and the clock, so both have to be declared before it:
    // members are made in this order and destroyed in reverse.
    FakeClock FClock;
    RecordingScreen FScreen;
    TerminalSession FSession{FScreen, FClock.Source(), ",", "+/-"};
};

TEST_F(TerminalSessionTest, StatusFollowsTheEngineWithTheTempoFromTheThirdTick) {
    FSession.Start();
    EXPECT_EQ(FScreen.Take(), (Events{"notice " + std::string(TerminalSession::kKeyHint),
                                      "normal 00:00:00.000  Ticks: 0"}));
    // A tick leaves the shown time as the last poll set it: the ticks at 500 and 1100 ms still
    // read 00:00:00.100. Three ticks over 1100 ms make 550 ms a beat, and 60000 / 550 is 109,1.
    TickAt(0);
    PollAt(100);
    TickAt(500);
    TickAt(1100);
    PollAt(1200);
    EXPECT_EQ(FScreen.Take(), (Events{
                                  "green 00:00:00.000  Ticks: 1",
                                  "green 00:00:00.100  Ticks: 1",
                                  "green 00:00:00.100  Ticks: 2",
                                  "green 00:00:00.100  Ticks: 3  109,1 +/- 72,8 BPM",
                                  "green 00:00:01.200  Ticks: 3  109,1 +/- 72,8 BPM",
                              }));
    // 3101 - 1100 = 2001 ms since the last tick, just over the 2000 ms a sample may pause. This
    // poll yields nine report lines and one idle status, whose time falls back to the 1100 ms from
    // first to last tick.
    PollAt(3101);
    const Events ended = FScreen.Take();
    ASSERT_EQ(ended.size(), 10u);
    EXPECT_EQ(ended[0], "| ");
    EXPECT_EQ(ended[4], "| Estimated BPM: 109,09") << "the report has the same separator";
    EXPECT_EQ(ended.back(), "normal 00:00:01.100  Ticks: 3") << "no tempo once idle";
}

TEST_F(TerminalSessionTest, NextSampleStartsItsTempoAfresh) {
    for (const std::int64_t offset : {0, 500, 1100}) {
        TickAt(offset);
    }
    PollAt(3101);
    FScreen.Take();
    // Ticks 400 ms apart give 60000 / 400 = 150,0. A tick kept from the first sample would change
    // both the count and the tempo. No poll comes between, so the time is still the length of the
    // sample before.
    for (const std::int64_t offset : {5000, 5400, 5800}) {
        TickAt(offset);
    }
    EXPECT_EQ(FScreen.Take(), (Events{
                                  "green 00:00:01.100  Ticks: 1",
                                  "green 00:00:01.100  Ticks: 2",
                                  "green 00:00:01.100  Ticks: 3  150,0 +/- 0,0 BPM",
                              }));
}

TEST_F(TerminalSessionTest, TicksWithinOneMsShowNoTempo) {
    // With three ticks at the same moment the interval is zero, and 60000 / 0 is no tempo to show.
    for (int i = 0; i < 3; ++i) {
        TickAt(0);
    }
    EXPECT_EQ(FScreen.Take().back(), "green 00:00:00.000  Ticks: 3  n/a BPM");
}

} // namespace

} // namespace pulmetra
