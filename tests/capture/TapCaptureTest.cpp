// SPDX-License-Identifier: GPL-3.0-or-later
#include "capture/TapCapture.h"

#include "tests/support/FakeClock.h"
#include "tests/support/RecordingDisplay.h"
#include "tests/support/WorkedExample.h"

#include <gtest/gtest.h>
#include <malloc.h>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace pulmetra {

namespace {

// Drives the capture engine by hand: the fake clock is set to an offset from this start, a tick or
// a timer poll is sent, and what the engine showed is read back as strings. Ticks only add to a
// sample; it is a poll that ends one, when more than 2000 ms have passed since the last tick or
// the sample spans more than a day. Taking the events also clears them, so tests do it to discard
// earlier output before the step they check. The observer tests compare the numbers handed to an
// observer with the report on the display.
constexpr std::int64_t kStart = FakeClock::kStart;

class TapCaptureTest : public testing::Test {
protected:
    // The clock must be set first, because a tick without a time of its own is stamped with the
    // clock's reading.
    void TickAt(std::int64_t offset) {
        FClock.SetOffset(offset);
        FEngine->TickCommand();
    }
    void PollAt(std::int64_t offset) {
        FClock.SetOffset(offset);
        FEngine->TimerPoll();
    }

    FakeClock FClock;
    RecordingDisplay FDisplay;
    // Held by pointer so that a test can destroy the engine in the middle of a sample. It comes
    // after the clock and the display it uses, so it is destroyed before them.
    std::unique_ptr<TapCapture> FEngine =
        std::make_unique<TapCapture>(FDisplay, FClock.Source(), ".");
};

using Events = std::vector<std::string>;

TEST_F(TapCaptureTest, FirstTickTurnsGreenAndCountsWithoutTouchingTheTimer) {
    PollAt(0);
    EXPECT_EQ(FDisplay.TakeEvents(), Events{}) << "an idle poll shows nothing";
    TickAt(0);
    EXPECT_EQ(FDisplay.TakeEvents(), (Events{"green", "ticks 1"}));
    EXPECT_TRUE(FEngine->Capturing());
    PollAt(40);
    EXPECT_EQ(FDisplay.TakeEvents(), Events{"timer 00:00:00.040"});
}

TEST_F(TapCaptureTest, FurtherTicksCountUpAndKeepReferencesToTheEnds) {
    TickAt(0);
    TickAt(500);
    TickAt(1000);
    EXPECT_EQ(FDisplay.TakeEvents(), (Events{"green", "ticks 1", "ticks 2", "ticks 3"}));
    ASSERT_EQ(FEngine->Ticks().size(), 3u);
    // Compares addresses, not values: both ends must point into the tick list itself, also after
    // the list has grown.
    EXPECT_EQ(FEngine->FirstTick(), &FEngine->Ticks().front());
    EXPECT_EQ(FEngine->LastTick(), &FEngine->Ticks().back());
    EXPECT_EQ(FEngine->LastTick()->FTime, kStart + 1000);
}

TEST_F(TapCaptureTest, GapOfExactly2000KeepsTheSampleAndOneMoreEndsIt) {
    TickAt(0);
    TickAt(500);
    FDisplay.TakeEvents();
    // The last tick was at 500, so this gap is exactly 2000 ms and the sample goes on.
    PollAt(2500);
    EXPECT_EQ(FDisplay.TakeEvents(), Events{"timer 00:00:02.500"});
    PollAt(2501);
    EXPECT_FALSE(FEngine->Capturing());
    // The final display shows first to last tick, not the poll's time.
    const Events events = FDisplay.TakeEvents();
    // The timer, the colour change, the blank line and eight report lines; the length is therefore
    // at index 4.
    ASSERT_EQ(events.size(), 11u);
    EXPECT_EQ(events[0], "timer 00:00:00.500");
    EXPECT_EQ(events[1], "normal");
    EXPECT_EQ(events[4], "| Length: 500 ms");
}

TEST_F(TapCaptureTest, EndsWithAReportAfterTheGap) {
    for (const std::int64_t offset : kWorkedExampleOffsets) {
        TickAt(offset);
    }
    FDisplay.TakeEvents();
    // The worked example's last tick is at 2350, so this is the first millisecond at which a poll
    // can end it.
    PollAt(4351);
    Events expected = {"timer 00:00:02.350", "normal"};
    for (const std::string& line : WorkedExampleAppended()) {
        expected.push_back("| " + line);
    }
    EXPECT_EQ(FDisplay.TakeEvents(), expected);
    // The ended sample's ticks stay until the next one starts.
    EXPECT_EQ(FEngine->Ticks().size(), 5u);
    EXPECT_EQ(FEngine->FirstTick()->FTime, kStart);
}

TEST_F(TapCaptureTest, SingleTickReportsASingleStroke) {
    TickAt(0);
    FDisplay.TakeEvents();
    PollAt(2001);
    EXPECT_EQ(FDisplay.TakeEvents(),
              (Events{"timer 00:00:00.000", "normal", "| ", "| Single stroke sample, ignoring."}));
}

TEST_F(TapCaptureTest, LateTickBeforeThePollJoinsTheSample) {
    TickAt(0);
    TickAt(5000); // no poll noticed the gap
    EXPECT_EQ(FDisplay.TakeEvents(), (Events{"green", "ticks 1", "ticks 2"}));
    // The gap now counts from the tick at 5000, so only 100 ms have passed and the 5000 ms pause
    // is forgotten.
    PollAt(5100);
    EXPECT_TRUE(FEngine->Capturing());
}

TEST_F(TapCaptureTest, SpanOfADayKeepsTheSampleAndOneMoreEndsIt) {
    constexpr std::int64_t kDay = 86'400'000;
    // Ticks exactly 2000 ms apart stay within the gap limit, so only the span can end this sample.
    // Both ends count: 86,400,000 / 2000 + 1 = 43,201 ticks.
    for (std::int64_t offset = 0; offset <= kDay; offset += 2000) {
        TickAt(offset);
    }
    EXPECT_EQ(FEngine->Ticks().size(), 43'201u);
    PollAt(kDay);
    EXPECT_TRUE(FEngine->Capturing());
    FDisplay.TakeEvents();
    // The tick beyond the limit still joins the sample, because ticks check no limits; the poll
    // after it ends the sample and reports 43,202 ticks.
    TickAt(kDay + 1);
    PollAt(kDay + 1);
    EXPECT_FALSE(FEngine->Capturing());
    const Events events = FDisplay.TakeEvents();
    ASSERT_GE(events.size(), 4u);
    // Event 0 is the tick's own count, which moves each of the closing events one place down.
    EXPECT_EQ(events[1], "timer 24:00:00.001");
    EXPECT_EQ(events[6], "| Tick count: 43202");
}

TEST_F(TapCaptureTest, RestartAfterAFinishedSampleCountsFromOne) {
    TickAt(0);
    TickAt(500);
    PollAt(2600);
    FDisplay.TakeEvents();
    TickAt(10'000);
    EXPECT_EQ(FDisplay.TakeEvents(), (Events{"green", "ticks 1"}));
    // The first tick of a new sample clears the ticks left from the finished one.
    EXPECT_EQ(FEngine->Ticks().size(), 1u);
    EXPECT_EQ(FEngine->FirstTick()->FTime, kStart + 10'000);
    PollAt(10'050);
    EXPECT_EQ(FDisplay.TakeEvents(), Events{"timer 00:00:00.050"});
}

TEST_F(TapCaptureTest, ClockSteppedBackKeepsTheSampleUntilTheLimitsAreExceeded) {
    TickAt(0);
    TickAt(-60'000); // the clock was set back a minute
    FDisplay.TakeEvents();
    // The timer shows the time since the first tick, -59,900 ms, while the gap since the last tick
    // is only 100 ms.
    PollAt(-59'900);
    EXPECT_EQ(FDisplay.TakeEvents(), Events{"timer -00:00:59.900"});
    EXPECT_TRUE(FEngine->Capturing());
    // 2001 ms after the last tick, so the gap limit works on the new clock. The sample runs from 0
    // to -60,000, and without a positive length its two ticks are reported as a single stroke.
    PollAt(-57'999);
    EXPECT_FALSE(FEngine->Capturing());
    EXPECT_EQ(FDisplay.TakeEvents(),
              (Events{"timer -00:01:00.000", "normal", "| ", "| Single stroke sample, ignoring."}));
}

TEST_F(TapCaptureTest, ClockJumpingAcrossTheWholeRangeEndsTheSample) {
    // From the smallest to the largest 64-bit value is 2^64 - 1 ms, more than a signed 64-bit
    // difference can hold. The sample must end all the same.
    FClock.Set(std::numeric_limits<std::int64_t>::min());
    FEngine->TickCommand();
    FClock.Set(std::numeric_limits<std::int64_t>::max());
    FEngine->TimerPoll();
    EXPECT_FALSE(FEngine->Capturing());
}

TEST_F(TapCaptureTest, DestroyedWhileCapturingWritesNoReport) {
    TickAt(0);
    TickAt(500);
    FDisplay.TakeEvents();
    FEngine.reset();
    EXPECT_EQ(FDisplay.TakeEvents(), Events{});
}

// Only glibc's own heap is measured by mallinfo2: sanitizers that bring
// their own malloc leave it reading nothing, and Windows has none.
#if defined(__SANITIZE_ADDRESS__) || defined(_WIN32)
#define PULMETRA_OWN_MALLOC 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang reports the sanitizer through __has_feature, GCC through a macro. The check is nested
// because a preprocessor without __has_feature could not parse it in the same condition.
#define PULMETRA_OWN_MALLOC 1
#endif
#endif

#ifndef PULMETRA_OWN_MALLOC
// The bytes malloc has handed out and not had back: in its arenas, and in
// the large blocks it maps one by one.
std::size_t HeapInUse() {
    const struct mallinfo2 info = mallinfo2();
    // Both parts are needed: a long tick list can grow into a block that is mapped on its own,
    // which the arena figure leaves out.
    return info.uordblks + info.hblkhd;
}
#endif

// What the observer is handed, in order, beside the display's events.
class RecordingObserver final : public SampleObserver {
public:
    void TickTaken(const TTick& tick, bool startsSample) override {
        // Stored as an offset from the start, so tests can compare with the offsets they sent.
        // This list grows over all samples, unlike the finished ticks, which hold just the latest
        // one.
        taken.emplace_back(tick.FTime - kStart, startsSample);
    }
    void SampleFinished(const TickList& ticks,
                        const std::optional<SampleMeasures>& finished) override {
        finishedTicks.clear();
        for (const TTick& tick : ticks) {
            finishedTicks.push_back(tick.FTime - kStart);
        }
        // Empty for a single stroke, which still counts as a finished sample.
        measures = finished;
        ++samples;
    }

    std::vector<std::pair<std::int64_t, bool>> taken;
    std::vector<std::int64_t> finishedTicks;
    std::optional<SampleMeasures> measures;
    int samples = 0;
};

class TapCaptureObserverTest : public TapCaptureTest {
protected:
    TapCaptureObserverTest() { FEngine->SetObserver(&FObserver); }

    // Ticks at the offsets, then polls until the sample has ended.
    void Sample(const std::vector<std::int64_t>& offsets) {
        for (const std::int64_t offset : offsets) {
            TickAt(offset);
        }
        // Polls start at the last tick and move on by the engine's own interval, so the sample
        // ends as it would under a running timer. The offsets must not be empty, as back() needs
        // an element.
        std::int64_t poll = offsets.back();
        while (FEngine->Capturing()) {
            PollAt(poll += TapCapture::kPollIntervalMs);
        }
    }
    // The report lines among the display's events.
    std::vector<std::string> ReportLines() {
        std::vector<std::string> lines;
        for (const std::string& event : FDisplay.TakeEvents()) {
            // Drops timer, colour and count events. The blank line before a report is recorded as
            // the bare prefix and comes out as an empty string.
            if (event.starts_with("| ")) {
                lines.push_back(event.substr(2));
            }
        }
        return lines;
    }

    RecordingObserver FObserver;
};

TEST_F(TapCaptureObserverTest, GetsTheNumbersTheReportShows) {
    Sample(WorkedExampleTicks());
    EXPECT_EQ(ReportLines(), WorkedExampleAppended());
    ASSERT_EQ(FObserver.samples, 1);
    ASSERT_TRUE(FObserver.measures);
    const SampleMeasures& m = *FObserver.measures;
    EXPECT_EQ(m.lengthMs, 2350);
    EXPECT_EQ(m.tickCount, 5u);
    EXPECT_DOUBLE_EQ(m.bpm, 4 * 60'000.0 / 2350);
    // 2350 / 4 = 587.5, a half that goes to the even 588.
    EXPECT_EQ(m.tactMs, 588);
    EXPECT_EQ(std::tuple(m.squareDeviationMs, m.linearDeviationMs, m.absoluteDeviationMs),
              std::tuple(12, 19, 6));
    // Whole percentages of the rounded tact: 12 of 588 is 2.04, 19 is 3.2 and 6 is 1.02.
    EXPECT_EQ(std::tuple(m.squarePercent, m.linearPercent, m.absolutePercent),
              std::tuple(std::optional<std::int64_t>(2), std::optional<std::int64_t>(3),
                         std::optional<std::int64_t>(1)));
    EXPECT_EQ(FObserver.finishedTicks, WorkedExampleTicks());
}

TEST_F(TapCaptureObserverTest, ZeroTactHasNoPercentagesAsTheReportSaysNA) {
    Sample({0, 0, 0, 1});
    const std::vector<std::string> lines = ReportLines();
    // The blank line and eight report lines, which puts the square deviation at index 6.
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[6], "Average square deviation: 0 ms (n/a)");
    ASSERT_TRUE(FObserver.measures);
    EXPECT_EQ(FObserver.measures->tactMs, 0);
    // Three intervals in 1 ms: 3 * 60,000 / 1. The tempo comes from the length, so it exists even
    // though the tact rounds to 0.
    EXPECT_EQ(FObserver.measures->bpm, 180'000.0);
    EXPECT_FALSE(FObserver.measures->squarePercent);
    EXPECT_FALSE(FObserver.measures->linearPercent);
    EXPECT_FALSE(FObserver.measures->absolutePercent);
}

TEST_F(TapCaptureObserverTest, SingleStrokeHasTicksButNoMeasures) {
    Sample({0});
    EXPECT_EQ(ReportLines(), (std::vector<std::string>{"", "Single stroke sample, ignoring."}));
    EXPECT_EQ(FObserver.samples, 1);
    EXPECT_FALSE(FObserver.measures);
    EXPECT_EQ(FObserver.finishedTicks, std::vector<std::int64_t>{0});
}

TEST_F(TapCaptureObserverTest, SeesEachTickAndWhereASampleStarts) {
    Sample({0, 500});
    Sample({5000});
    EXPECT_EQ(FObserver.taken,
              (std::vector<std::pair<std::int64_t, bool>>{{0, true}, {500, false}, {5000, true}}));
    EXPECT_EQ(FObserver.samples, 2);
}

TEST_F(TapCaptureTest, APressTimeIsKeptHoweverLateItIsHandled) {
    // Handled at 900 and 1800, pressed at 500 and 1000: the report measures
    // the presses, and the gap limit counts from the last press.
    FClock.SetOffset(900);
    // A time passed in replaces the clock's reading, which is 900 here.
    FEngine->TickCommand(kStart + 500);
    FClock.SetOffset(1800);
    FEngine->TickCommand(kStart + 1000);
    // Sets the clock back from 1800 to 1500, so the third press is stamped 1500 and the limit
    // below counts from there.
    TickAt(1500);
    ASSERT_EQ(FEngine->Ticks().size(), 3u);
    EXPECT_EQ(FEngine->FirstTick()->FTime, kStart + 500);
    EXPECT_EQ(FEngine->Ticks()[1].FTime, kStart + 1000);
    FDisplay.TakeEvents();
    // 2000 ms after the last press, still within the gap; the timer counts from the first press,
    // 3500 - 500 = 3000.
    PollAt(3500);
    EXPECT_TRUE(FEngine->Capturing());
    EXPECT_EQ(FDisplay.TakeEvents(), Events{"timer 00:00:03.000"});
    PollAt(3501);
    EXPECT_FALSE(FEngine->Capturing());
    // The closing time spans the presses, 1500 - 500 = 1000; the handling times play no part.
    EXPECT_EQ(FDisplay.TakeEvents()[0], "timer 00:00:01.000");
}

// The longest sample, a day at 20 taps a second, must stay small.
TEST(TapCaptureMemory, HoldsADayAtTwentyTapsASecondInUnder32MiB) {
#ifdef PULMETRA_OWN_MALLOC
    GTEST_SKIP() << "mallinfo2 does not measure this heap";
#else
    // 86,400 seconds at 20 taps each.
    constexpr std::size_t kTicks = 1'728'000;
    // Recorded event strings would be counted as heap in use and swamp the ticks being measured.
    RecordingDisplay display(RecordingDisplay::Events::Dropped);
    FakeClock clock;
    TapCapture engine(display, clock.Source(), ".");
    // Taken once everything is set up, so the difference is what the ticks add.
    const std::size_t before = HeapInUse();
    for (std::size_t tick = 0; tick < kTicks; ++tick) {
        engine.TickCommand();
        clock.Advance(50);
    }
    const std::size_t held = HeapInUse() - before;
    ASSERT_EQ(engine.Ticks().size(), kTicks);
    // A measure that misses the time stamps themselves measures nothing.
    EXPECT_GE(held, kTicks * sizeof(TTick));
    // 33,554,432 bytes over 1,728,000 ticks allow about 19 bytes a tick, spare capacity of the
    // list included.
    EXPECT_LE(held, std::size_t{32} << 20);
    RecordProperty("BytesPerTick", std::to_string(static_cast<double>(held) / kTicks));
#endif
}

} // namespace

} // namespace pulmetra
