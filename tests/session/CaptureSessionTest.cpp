// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/CaptureSession.h"

#include "outputs/TempoOutputSet.h"
#include "replay/Replay.h"
#include "sources/TapSourceSet.h"
#include "terminal/TerminalSession.h"
#include "tests/support/FakeClock.h"
#include "tests/support/FakeTapSource.h"
#include "tests/support/FakeTempoOutput.h"
#include "tests/support/QueueCarrier.h"
#include "tests/support/RecordingDisplay.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace pulmetra {

namespace {

// Drives a capture session from taps to outputs and checks what a fake output receives. Samples go
// in through a replay, through a terminal session fed from another thread, or by direct ticks and
// polls on a fake clock. A sample is sent only once it has ended, so each path must finish the
// replay or move the clock past the gap limit before it looks at the results. Outputs are served
// apart from the sender, so the tests stop the output set before they compare the samples
// received. The last test drives the output set alone, with no session.
constexpr std::int64_t kStart = FakeClock::kStart;

// Samples as offsets from kStart; each ends by the gap after it.
using Samples = std::vector<std::vector<std::int64_t>>;

// Drops the sample boundaries: the replay has to find them again from the gaps between the times.
std::vector<std::int64_t> Flattened(const Samples& samples) {
    std::vector<std::int64_t> times;
    for (const auto& sample : samples) {
        for (const std::int64_t offset : sample) {
            times.push_back(kStart + offset);
        }
    }
    return times;
}

// One fake output in a set of its own, as the program opens them.
struct FakeOutputs {
    FakeOutputs() {
        auto owned = std::make_unique<FakeTempoOutput>();
        // The set takes ownership below, so the plain pointer is taken before the move. It stays
        // usable for as long as the set holds the output.
        output = owned.get();
        set.Add(std::move(owned));
    }
    // Every sample sent, once the set has delivered them all.
    std::vector<TempoMeasures> Delivered() {
        // Stopping comes first because delivery may still be under way; read earlier, the list
        // could lack the last samples. A test therefore calls this after its last send.
        set.Stop();
        return output->Received();
    }

    FakeTempoOutput* output = nullptr;
    TempoOutputSet set;
};

std::vector<TempoMeasures> SentByReplay(const Samples& samples) {
    RecordingDisplay display;
    Replay replay(display, nullptr, ".");
    FakeOutputs outputs;
    QueueCarrier carrier;
    // Declared after the outputs and the carrier, so it is destroyed before them. There is no
    // source set, since the replay is handed its taps directly.
    const SessionConnection connection(replay.Session(), nullptr, &outputs.set, carrier);
    for (const std::int64_t time : Flattened(samples)) {
        replay.Tap(time);
    }
    // No later tap follows the last sample to end it, so without this call it would never be sent.
    replay.Finish();
    return outputs.Delivered();
}

class NoScreen final : public StatusScreen {
public:
    void ShowStatus(const StatusLine& /*status*/) override {}
    void PrintReportLine(std::string_view /*line*/) override {}
    void PrintNotice(std::string_view line) override { notices.emplace_back(line); }

    std::vector<std::string> notices;
};

// The terminal front end's session, with the taps from a fake source on a
// thread of its own, brought over as the terminal's loop does, and polled
// every 100 ms until the last sample has ended.
std::vector<TempoMeasures> SentByTerminal(const Samples& samples) {
    FakeClock clock;
    NoScreen screen;
    TerminalSession session(screen, clock.Source(), ".", "+/-");
    FakeOutputs outputs;
    auto source = std::make_unique<FakeTapSource>();
    FakeTapSource* const pad = source.get();
    TapSourceSet sources;
    sources.Add(std::move(source));
    QueueCarrier carrier;
    const SessionConnection connection(session.Session(), &sources, &outputs.set, carrier);
    for (const auto& sample : samples) {
        std::vector<std::int64_t> times;
        times.reserve(sample.size());
        for (const std::int64_t offset : sample) {
            times.push_back(kStart + offset);
        }
        EXPECT_TRUE(pad->SendFromAnotherThread(times));
        for (const std::int64_t time : carrier.TakeTaps()) {
            // The clock follows each tap, so the polls below count the gap from the sample's last
            // tap.
            clock.Set(time);
            session.Tick(time);
        }
        // 25 polls of 100 ms pass 2500 ms, beyond the 2000 ms gap that a sample survives. The next
        // sample must start later than that: after a last tap at 2010 the clock stops at 4510,
        // short of a next tap at 6000.
        for (int poll = 0; poll < 25; ++poll) {
            clock.Advance(TapCapture::kPollIntervalMs);
            session.Poll();
        }
    }
    return outputs.Delivered();
}

TEST(CaptureSessionTest, OutputsGetTheReportsTempoAndTheFittedGrid) {
    const struct {
        const char* name;
        Samples samples;
        std::vector<TempoMeasures> expected;
    } kCases[] = {
        {"even", {{0, 500, 1000, 1500}}, {{4, 120.0, kStart, 0.0, 500.0, 3}}},
        // The report's BPM spans first to last; the grid is the least-squares
        // line, which starts 8.3 ms after the first tap, in 575 ms steps.
        {"uneven", {{0, 600, 1150}}, {{3, 60'000.0 * 2 / 1150, kStart, 25.0 / 3, 575.0, 2}}},
        {"a single stroke, then a sample",
         {{0}, {9000, 9600, 10'200}},
         {{1, 0.0, 0, 0.0, 0.0, 0}, {3, 100.0, kStart + 9000, 0.0, 600.0, 2}}},
    };
    for (const auto& item : kCases) {
        SCOPED_TRACE(item.name);
        const std::vector<TempoMeasures> sent = SentByReplay(item.samples);
        // Has to stop the test on a mismatch, as the loop indexes both lists by the same i.
        ASSERT_EQ(sent.size(), item.expected.size());
        for (std::size_t i = 0; i < sent.size(); ++i) {
            EXPECT_EQ(sent[i].tapCount, item.expected[i].tapCount);
            EXPECT_DOUBLE_EQ(sent[i].bpm, item.expected[i].bpm);
            EXPECT_EQ(sent[i].originMs, item.expected[i].originMs);
            EXPECT_NEAR(sent[i].beatZeroMs, item.expected[i].beatZeroMs, 1e-9);
            EXPECT_NEAR(sent[i].periodMs, item.expected[i].periodMs, 1e-9);
            EXPECT_EQ(sent[i].lastBeat, item.expected[i].lastBeat);
        }
    }
}

TEST(CaptureSessionTest, TheTerminalSendsWhatTheReplaySends) {
    const Samples samples = {{0, 510, 1000, 1490, 2010}, {6000}, {9000, 9420, 9850, 10'270}};
    const std::vector<TempoMeasures> byReplay = SentByReplay(samples);
    // Pins the count first, so that two equally empty lists can't pass as agreement.
    ASSERT_EQ(byReplay.size(), 3U);
    EXPECT_EQ(SentByTerminal(samples), byReplay);
}

class SessionWithOutput : public testing::Test {
protected:
    // Connects in the body, when every member exists: the outputs and the carrier are declared
    // after the session and aren't built yet when it is.
    SessionWithOutput() { FSession.Connect(nullptr, &FOutputs.set, FCarrier); }

    void Tap(std::int64_t offset) {
        // TickCommand takes no time, so the tap's time has to be on the clock before the call.
        FClock.SetOffset(offset);
        FSession.TickCommand();
    }
    void EndSample() {
        // One ms over the limit, because a gap of exactly the maximum still keeps the sample open.
        // A single poll is then enough.
        FClock.Advance(TapCapture::kMaxGapMs + 1);
        FSession.TimerPoll();
    }
    // Four taps 500 ms apart, so 120 BPM over 1500 ms, ended and sent on return.
    void TapEvenSample(std::int64_t from) {
        for (std::int64_t i = 0; i < 4; ++i) {
            Tap(from + i * 500);
        }
        EndSample();
    }

    FakeClock FClock;
    RecordingDisplay FDisplay;
    CaptureSession FSession{FDisplay, FClock.Source(), "."};
    FakeOutputs FOutputs;
    QueueCarrier FCarrier;
};

TEST_F(SessionWithOutput, HalvingAndDoublingSendTheLastSampleAgainAndStay) {
    EXPECT_FALSE(FSession.SendAgain());
    TapEvenSample(0);
    // Each toggle sends the last sample once more. Double replaces Half instead of cancelling it,
    // so the BPM goes 60, 240, 120, 60.
    FSession.ToggleFactor(TempoFactor::Half);
    FSession.ToggleFactor(TempoFactor::Double);
    FSession.ToggleFactor(TempoFactor::Double); // again: back as tapped
    FSession.ToggleFactor(TempoFactor::Half);
    // The factor outlives the sample: this new one is sent at 60 BPM straight away, with no
    // toggle.
    TapEvenSample(10'000);
    EXPECT_TRUE(FSession.SendAgain());
    const std::vector<TempoMeasures> sent = FOutputs.Delivered();
    ASSERT_EQ(sent.size(), 7U);
    const TempoFactor kFactors[] = {TempoFactor::AsTapped, TempoFactor::Half, TempoFactor::Double,
                                    TempoFactor::AsTapped, TempoFactor::Half, TempoFactor::Half,
                                    TempoFactor::Half};
    const double kBpm[] = {120, 60, 240, 120, 60, 60, 60};
    // Whole beats within the 1500 ms tapped: 1500 / 500 = 3 as tapped, 1500 / 1000 = 1.5 cut to 1
    // when halved, 1500 / 250 = 6 when doubled.
    const std::int64_t kLastBeat[] = {3, 1, 6, 3, 1, 1, 1};
    for (std::size_t i = 0; i < sent.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(sent[i].factor, kFactors[i]);
        EXPECT_DOUBLE_EQ(sent[i].bpm, kBpm[i]);
        EXPECT_DOUBLE_EQ(sent[i].periodMs, 60'000.0 / kBpm[i]);
        EXPECT_EQ(sent[i].lastBeat, kLastBeat[i]);
    }
    // Shows that entry 5 is the second sample, not the first sent once more: its tempo and factor
    // alone would look the same.
    EXPECT_EQ(sent[5].originMs, FClock.Start() + 10'000);
}

TEST_F(SessionWithOutput, ASingleStrokeIsToldButNeverSentAgain) {
    Tap(0);
    EndSample();
    // Asked after the sample has ended, so the refusal comes from its having one tap, not from its
    // being in progress.
    EXPECT_FALSE(FSession.CanSendAgain());
    EXPECT_FALSE(FSession.SendAgain());
    const std::vector<TempoMeasures> sent = FOutputs.Delivered();
    ASSERT_EQ(sent.size(), 1U);
    EXPECT_TRUE(sent[0].SingleStroke());
}

// Each sample's first tap reaches the outputs once, in turn with the
// samples sent: a click of the last sample stops where the next begins.
TEST_F(SessionWithOutput, EachSampleStartReachesTheOutputsInTurn) {
    TapEvenSample(0);
    Tap(10'000);
    Tap(10'500);
    // Sends the first sample again while the second is being tapped. Neither this nor the tap at
    // 10'500 may add a start, so two remain.
    FSession.SendAgain();
    EndSample();
    FOutputs.Delivered();
    EXPECT_EQ(FOutputs.output->Starts(), (std::vector<std::size_t>{0, 1}));
}

TEST_F(SessionWithOutput, WhatTheOutputsShowReachesTheCarrierAndTheInputsText) {
    EXPECT_EQ(FSession.InputsText(), "Fake output");
    // Only the difference is checked, so changes already counted while connecting don't matter.
    const int before = FCarrier.Changes();
    FOutputs.output->ChangeStatus("Fake output: 2 peers");
    EXPECT_EQ(FCarrier.Changes(), before + 1);
    EXPECT_EQ(FSession.InputsText(), "Fake output: 2 peers");
    FSession.Disconnect();
    EXPECT_FALSE(FOutputs.output->Started());
    EXPECT_EQ(FSession.InputsText(), "");
}

TEST(CaptureSessionTest, InputsTextHoldsTheSourcesThenTheOutputs) {
    FakeClock clock;
    RecordingDisplay display;
    CaptureSession session(display, clock.Source(), ".");
    TapSourceSet sources;
    sources.Add(std::make_unique<FakeTapSource>("MIDI: pad"));
    FakeOutputs outputs;
    QueueCarrier carrier;
    const SessionConnection connection(session, &sources, &outputs.set, carrier);
    EXPECT_EQ(session.InputsText(), "MIDI: pad\nFake output");
    EXPECT_TRUE(session.HasOutputs());
}

// A slow output (a network stalled) never holds up the front end's thread,
// and what was queued is delivered in order once it moves again.
TEST(TempoOutputSetTest, ASlowOutputNeverHoldsUpTheSender) {
    FakeOutputs outputs;
    QueueCarrier carrier;
    struct : TempoOutputListener {
        void StatusChanged() override {}
    } listener;
    outputs.set.Start(listener);
    outputs.output->Hold();
    TempoMeasures first;
    first.tapCount = 4;
    TempoMeasures second;
    second.tapCount = 5;
    outputs.set.Send(first);
    // Waits until the first send has reached the output; otherwise the second could be queued
    // before the output is busy, and the test would prove nothing.
    outputs.output->WaitForSends(1);
    // Returns while the output is still held inside the first send.
    outputs.set.Send(second);
    EXPECT_TRUE(outputs.output->Received().empty());
    outputs.output->Release();
    // Stops the set while the listener still exists: declared after the outputs, it is destroyed
    // before them.
    const std::vector<TempoMeasures> sent = outputs.Delivered();
    ASSERT_EQ(sent.size(), 2U);
    EXPECT_EQ(sent[0].tapCount, 4);
    EXPECT_EQ(sent[1].tapCount, 5);
}

} // namespace

} // namespace pulmetra
