// SPDX-License-Identifier: GPL-3.0-or-later
// MIDI clock's rules on the ALSA sequencer, on a scripted one: no machine
// here has /dev/snd/seq.
#include "jackout/AlsaClockRules.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace pulmetra {

namespace {

constexpr std::int64_t kLocalUs = 13'400'000'000'000'000;
constexpr std::int64_t kQueueUs = 5'000'000; // at kLocalUs

class ScriptedClockSequencer final : public AlsaClockSequencer {
public:
    struct Scheduled {
        std::int64_t atUs = 0;
        std::uint8_t status = 0;
        std::int64_t whenUs = 0; // the queue's time when it was scheduled
    };

    std::vector<AlsaPort> Inputs() override { return inputs; }
    bool Connect(AlsaPortAddress input) override {
        connected.push_back(input);
        return true;
    }
    ClockReading ReadQueueClock() override {
        return {kLocalUs + (nowUs - kQueueUs), static_cast<std::uint64_t>(nowUs),
                kLocalUs + (nowUs - kQueueUs)};
    }
    void Schedule(std::int64_t queueUs, std::uint8_t status) override {
        scheduled.push_back({queueUs, status, nowUs});
    }
    void Flush() override { ++flushes; }

    std::vector<AlsaPort> inputs;
    std::vector<AlsaPortAddress> connected;
    std::vector<Scheduled> scheduled;
    std::int64_t nowUs = kQueueUs;
    int flushes = 0;
};

// Beat 7 (the eighth tap) 100 ms after the queue's start reading, at 120
// BPM: beat 8, the first downbeat, at 5.6 s on the queue.
constexpr TempoPlan kPlan{kLocalUs + 100'000, 7, 120.0};

// Steps every 20 ms from the queue's time now to `until`.
void StepUntil(AlsaClockRules& rules, ScriptedClockSequencer& sequencer, std::int64_t until) {
    for (; sequencer.nowUs < until; sequencer.nowUs += 20'000) {
        rules.Step();
    }
}

std::vector<std::int64_t> ClocksOf(const ScriptedClockSequencer& sequencer) {
    std::vector<std::int64_t> clocks;
    for (const auto& event : sequencer.scheduled) {
        if (event.status == MidiClockSchedule::kClock) {
            clocks.push_back(event.atUs);
        }
    }
    return clocks;
}

TEST(AlsaClockRules, SchedulesEachClockOnTheQueueALittleAhead) {
    ScriptedClockSequencer sequencer;
    AlsaClockRules rules(sequencer, "", Meter{});
    rules.Follow(kPlan);
    StepUntil(rules, sequencer, 8'000'000);
    ASSERT_FALSE(sequencer.scheduled.empty());
    EXPECT_EQ(sequencer.scheduled[0].status, MidiClockSchedule::kStart);
    EXPECT_EQ(sequencer.scheduled[0].atUs, 5'600'000);
    const std::vector<std::int64_t> clocks = ClocksOf(sequencer);
    ASSERT_GE(clocks.size(), 24U * 4);
    for (std::size_t k = 0; k < clocks.size(); ++k) {
        const double ideal = 5'600'000 + static_cast<double>(k) * 500'000 / 24;
        ASSERT_LE(std::abs(static_cast<double>(clocks[k]) - ideal), 0.5) << k;
    }
    for (const auto& event : sequencer.scheduled) {
        EXPECT_GE(event.atUs, event.whenUs);
        EXPECT_LE(event.atUs, event.whenUs + AlsaClockRules::kAheadUs);
    }
    EXPECT_GT(sequencer.flushes, 0);
}

// Held up (the thread did not run for 80 ms), it sends at once what fell
// due meanwhile, so that a receiver's count holds.
TEST(AlsaClockRules, WhatFellDueWhileHeldUpGoesAtOnce) {
    ScriptedClockSequencer sequencer;
    AlsaClockRules rules(sequencer, "", Meter{});
    rules.Follow(kPlan);
    StepUntil(rules, sequencer, 5'700'000);
    const std::size_t before = ClocksOf(sequencer).size();
    sequencer.nowUs = 5'900'000; // the last step scheduled up to 5.78 s
    rules.Step();
    const std::vector<std::int64_t> clocks = ClocksOf(sequencer);
    // 5,787,500 to 5,891,667 fell due meanwhile: sent now; then five more
    // up to 6 s, each at its time.
    std::size_t late = 0;
    for (std::size_t k = before; k < clocks.size(); ++k) {
        late += clocks[k] == 5'900'000 ? 1 : 0;
    }
    EXPECT_EQ(late, 6U);
    EXPECT_EQ(clocks.size(), before + 6 + 5);
}

TEST(AlsaClockRules, StopAfterWhatIsScheduled) {
    ScriptedClockSequencer sequencer;
    AlsaClockRules rules(sequencer, "", Meter{});
    EXPECT_TRUE(rules.Stopped()) << "never started: no Stop to wait for";
    rules.Follow(kPlan);
    StepUntil(rules, sequencer, 6'000'000);
    const std::int64_t scheduled = rules.ScheduledUntilUs();
    rules.Quit();
    rules.Step();
    ASSERT_EQ(sequencer.scheduled.back().status, MidiClockSchedule::kStop);
    EXPECT_EQ(sequencer.scheduled.back().atUs, scheduled);
    EXPECT_GE(sequencer.scheduled.back().atUs, ClocksOf(sequencer).back());
    EXPECT_TRUE(rules.Stopped());
    const std::size_t count = sequencer.scheduled.size();
    rules.Step();
    EXPECT_EQ(sequencer.scheduled.size(), count);
}

// The inputs named, each once as it appears; without a name, the hardware
// ones.
TEST(AlsaClockRules, ConnectsToTheInputsAsTheyAppear) {
    const AlsaPort keys{{20, 0}, "Keys:Keys 20:0", true};
    const AlsaPort drums{{24, 0}, "Drum Machine:MIDI 1 24:0", true};
    const AlsaPort synth{{128, 0}, "Soft Synth:in 128:0", false};

    ScriptedClockSequencer named;
    AlsaClockRules toDrums(named, "drum", Meter{});
    named.inputs = {keys};
    toDrums.LookAtPorts();
    EXPECT_TRUE(named.connected.empty());
    named.inputs = {keys, drums};
    toDrums.LookAtPorts();
    toDrums.LookAtPorts();
    EXPECT_EQ(named.connected, (std::vector<AlsaPortAddress>{drums.address}));
    EXPECT_EQ(toDrums.Connected(), "Drum Machine:MIDI 1 24:0");
    named.inputs = {keys}; // unplugged
    toDrums.LookAtPorts();
    EXPECT_EQ(toDrums.Connected(), "");
    named.inputs = {keys, drums}; // and back
    toDrums.LookAtPorts();
    EXPECT_EQ(named.connected.size(), 2U);

    ScriptedClockSequencer unnamed;
    AlsaClockRules toHardware(unnamed, "", Meter{});
    unnamed.inputs = {keys, synth, drums};
    toHardware.LookAtPorts();
    EXPECT_EQ(unnamed.connected, (std::vector<AlsaPortAddress>{keys.address, drums.address}));
    EXPECT_EQ(toHardware.Connected(), "Keys:Keys 20:0, Drum Machine:MIDI 1 24:0");
}

} // namespace

} // namespace pulmetra
