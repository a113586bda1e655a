// SPDX-License-Identifier: GPL-3.0-or-later
#include "jackout/AlsaClockRules.h"

#include "sources/PortNameMatch.h"

#include <algorithm>
#include <array>

namespace pulmetra {

namespace {

// Each stretch scheduled in one go: within an event list's room at the
// fastest tempo.
constexpr std::int64_t kStretchUs = 20'000;

} // namespace

// Keeps MIDI clock queued up to kAheadUs ahead and subscribes inputs as they appear. Each step
// reads the queue's clock, places a waiting plan on it, and extends the schedule from where the
// last step ended; without a synced reading it returns with the plan still waiting. FSchedule
// picks the bytes and FSequencer queues them. The look at ports is separate, and compares the
// inputs with those seen last time to tell which are new.
void AlsaClockRules::Step() {
    const ClockReading reading = FSequencer.ReadQueueClock();
    ClockBridge bridge;
    bridge.Resync(std::span(&reading, 1));
    if (!bridge.Synced()) {
        return;
    }
    const auto now = static_cast<std::int64_t>(reading.otherUs);
    // Behind the queue (the thread was held up): what fell due since goes
    // at once, as on a late cycle.
    std::int64_t from = std::max(FScheduledUntilUs.value_or(now), now);
    if (FPlan) {
        // On this grid a frame is a microsecond: 120 BPM gives 60e6 / 120 = 500,000 a beat.
        const FrameGrid grid{static_cast<double>(bridge.OtherUs(FPlan->beatUs)), FPlan->beat,
                             60e6 / FPlan->bpm};
        FSchedule.Follow(grid, static_cast<double>(from), FMeter.beats);
        FPlan.reset();
    }
    const std::int64_t until = now + kAheadUs;
    std::array<MidiClockSchedule::Event, 256> events{};
    // With now at 1,000,000 and the schedule ending at 1,080,000, one stretch of 20,000 is left; a
    // first step takes five.
    while (from < until) {
        const std::int64_t stretch = std::min(until - from, kStretchUs);
        const std::size_t count =
            FSchedule.Cycle(from, static_cast<std::uint32_t>(stretch), events);
        for (std::size_t i = 0; i < count; ++i) {
            FSequencer.Schedule(from + events[i].offset, events[i].status);
        }
        from += stretch;
    }
    FScheduledUntilUs = from;
    FSequencer.Flush();
}

void AlsaClockRules::LookAtPorts() {
    const std::vector<AlsaPort> inputs = FSequencer.Inputs();
    std::vector<AlsaPortAddress> present;
    std::vector<std::string> connected;
    for (const AlsaPort& input : inputs) {
        present.push_back(input.address);
        // An input whose Connect failed counts as seen too, so it is tried again only after a look
        // that did not find it.
        const bool known = std::ranges::find(FSeen, input.address) != FSeen.end();
        const bool chosen = FTyped.empty() ? input.hardware : PortNameContains(input.name, FTyped);
        if (known) {
            if (std::ranges::find(FConnected, input.name) != FConnected.end()) {
                connected.push_back(input.name);
            }
        } else if (chosen && FSequencer.Connect(input.address)) {
            connected.push_back(input.name);
        }
    }
    FSeen = std::move(present);
    FConnected = std::move(connected);
}

std::string AlsaClockRules::Connected() const {
    std::string text;
    for (const std::string& name : FConnected) {
        text += (text.empty() ? "" : ", ") + name;
    }
    return text;
}

} // namespace pulmetra
