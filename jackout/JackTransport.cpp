// SPDX-License-Identifier: GPL-3.0-or-later
#include "jackout/JackTransport.h"

#include <cerrno>
#include <jack/jack.h>

namespace pulmetra {

namespace {

// Gives the JACK transport its bar, beat and tick from the taps' grid. The first plan to reach
// Cycle sets FWanted, and from then on PortsChanged and Idle ask JACK for the timebase role
// through TakeRole. While JACK grants it, OnTimebase runs after the process callback, and
// FillPosition works from the grid, tempo and next frame that Cycle left.
void OnTimebase(jack_transport_state_t /*state*/, jack_nframes_t /*frames*/,
                jack_position_t* position, int /*newPosition*/, void* data) {
    static_cast<JackTransport*>(data)->FillPosition(*position);
}

} // namespace

JackTransport::JackTransport(TempoOutputSettings settings, std::string decimalSeparator)
    : JackOutput("JACK transport", settings, std::move(decimalSeparator)) {}

// The timebase needs no port, so this cannot fail. A new client starts without the role, but
// FWanted stays set, so it is asked for again without a new sample.
bool JackTransport::AttachPorts(jack_client_t* /*client*/) {
    FRole = Role::None;
    return true;
}

void JackTransport::DetachPorts() {
    FRole = Role::None;
}

void JackTransport::PortsChanged(jack_client_t* client) {
    TakeRole(client);
}

void JackTransport::Idle(jack_client_t* client) {
    JackOutput::Idle(client);
    TakeRole(client);
}

void JackTransport::TakeRole(jack_client_t* client) {
    if (!FWanted) {
        return;
    }
    // Asked again each time: the answer says whether another program has
    // the role, or has taken it from us, and gives it to us once it is free.
    const int answer = jack_set_timebase_callback(client, 1, &OnTimebase, this);
    const Role role = answer == 0 ? Role::Master : Role::Other;
    // Comparing with the earlier role keeps the repeated asking from reporting an unchanged
    // answer.
    if (FRole.exchange(role) != role) {
        Changed();
    }
}

void JackTransport::Cycle(std::uint32_t frames, const GridFollower& follower, const News& news) {
    if (news.plan) {
        FWanted = true;
    }
    // Copied in every cycle, not only with a new plan, so that a grid placed again moves the
    // position too.
    FGrid = follower.Grid();
    // The timebase callback fills in the position of the next cycle.
    FNextCycleFrame = follower.CycleFrame() + frames;
    if (FGrid) {
        // Turns the beat's length back into a tempo: 24000 frames at 48000 Hz give 60 * 48000 /
        // 24000 = 120 BPM.
        FBpm = 60.0 * SampleRate() / FGrid->framesPerBeat;
    }
}

void JackTransport::FillPosition(jack_position_t& position) {
    const std::uint64_t began = CallbackCostMeter::NowNs();
    if (!FGrid) {
        // With no bits set, other clients can tell that the position carries no bar, beat or tick.
        position.valid = static_cast<jack_position_bits_t>(0);
        return;
    }
    const Meter& meter = Settings().meter;
    const BarBeatTick at = PositionAt(*FGrid, FNextCycleFrame, meter);
    position.valid = static_cast<jack_position_bits_t>(JackPositionBBT | JackBBTFrameOffset);
    position.bar = at.bar;
    position.beat = at.beat;
    position.tick = at.tick;
    position.bar_start_tick = at.barStartTick;
    position.beats_per_bar = static_cast<float>(meter.beats);
    position.beat_type = static_cast<float>(meter.noteValue);
    position.ticks_per_beat = BarBeatTick::kTicksPerBeat;
    position.beats_per_minute = FBpm;
    position.bbt_offset = at.frameOffset;
    FTimebaseCost.Record(CallbackCostMeter::NowNs() - began);
}

std::string JackTransport::Describe(const std::string& tempo) const {
    switch (FRole.load()) {
    case Role::Master:
        return "master, " + tempo;
    case Role::Other:
        return "another program is master";
    case Role::None:
        break;
    }
    return "master from the first sample";
}

} // namespace pulmetra
