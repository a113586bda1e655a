// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "jackout/MidiClockSchedule.h"
#include "jackout/TempoPlan.h"
#include "midi/AlsaClockSequencer.h"
#include "outputs/Meter.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pulmetra {

// MIDI clock through the ALSA sequencer: the same clock as on JACK, counted
// in the queue's microseconds instead of frames, and scheduled on the
// queue a little ahead, so that the sequencer sends each byte at its time.
// One thread at a time.
class AlsaClockRules {
public:
    // How far ahead of the queue's time the clock is scheduled: beyond any
    // pause of the thread that steps it, and little enough to leave Stop
    // late by at most that on quitting.
    static constexpr std::int64_t kAheadUs = 100'000;

    AlsaClockRules(AlsaClockSequencer& sequencer, std::string typed, Meter meter)
        : FSequencer(sequencer), FTyped(std::move(typed)), FMeter(meter) {}

    // A sample's plan, on the local clock; placed on the queue at the next step.
    void Follow(const TempoPlan& plan) { FPlan = plan; }
    void Quit() { FSchedule.Quit(); }
    // What is due up to kAheadUs past the queue's time now, scheduled.
    void Step();
    // The inputs there are now: those named (or the hardware ones) that are
    // new, subscribed.
    void LookAtPorts();

    // The inputs subscribed, as "A, B"; empty for none.
    std::string Connected() const;
    // The queue time scheduled up to; after Quit and a step, Stop is there.
    std::int64_t ScheduledUntilUs() const { return FScheduledUntilUs.value_or(0); }
    bool Stopped() const { return FSchedule.Stopped() || !FSchedule.Started(); }

private:
    AlsaClockSequencer& FSequencer;
    const std::string FTyped;
    const Meter FMeter;
    std::optional<TempoPlan> FPlan;
    MidiClockSchedule FSchedule;
    std::optional<std::int64_t> FScheduledUntilUs;
    std::vector<AlsaPortAddress> FSeen;
    std::vector<std::string> FConnected;
};

} // namespace pulmetra
