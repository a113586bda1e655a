// SPDX-License-Identifier: GPL-3.0-or-later
#include "midi/JackMidiInput.h"

#include "jack/FrameTimeMap.h"
#include "jack/JackPortNames.h"
#include "jack/JackServerProbe.h"
#include "midi/MidiInputsText.h"

#include <algorithm>
#include <cstring>
#include <jack/jack.h>
#include <jack/midiport.h>
#include <jack/ringbuffer.h>
#include <new>
#include <span>
#include <utility>

namespace pulmetra {

namespace {

// Named so that others find it in "Pulmetra"; with --midi=NAME only the
// inputs named are ours to listen on, and the port is not offered.
std::string PortName(const MidiSelection& selection) {
    return selection.mode == MidiSelection::Mode::All ? std::string(kOwnPortName) : "in";
}

// The inputs matter only once the server is joined; the other two states have texts of their own.
std::string TextOf(JackSessionState state, const std::vector<std::string>& inputs) {
    switch (state) {
    case JackSessionState::Waiting:
        return "MIDI: waiting for " + TheJackServer();
    case JackSessionState::Lost:
        return "MIDI: " + TheJackServer() + " has gone; waiting for it to come back";
    case JackSessionState::Joined:
        break;
    }
    return MidiInputsText(inputs);
}

// The client's own outputs (MIDI clock) are never taps.
bool OwnPort(jack_client_t* client, const std::string& name) {
    // A port that has gone since it was listed is not found, and counts as not ours.
    const jack_port_t* const port = jack_port_by_name(client, name.c_str());
    return port != nullptr && jack_port_is_mine(client, port) != 0;
}

} // namespace

// The ring takes taps as raw bytes from Process to ReadTaps without a lock, which holds only with
// one writer and one reader at a time.
JackMidiInput::JackMidiInput(MidiSelection selection)
    : FSelection(std::move(selection)),
      FTaps(jack_ringbuffer_create(kWaitingTaps * sizeof(Tap)), &jack_ringbuffer_free),
      FInputs(&TextOf) {
    if (FTaps == nullptr) {
        throw std::bad_alloc();
    }
    // So that the process callback never waits for a page; where memory
    // cannot be locked it merely may.
    jack_ringbuffer_mlock(FTaps.get());
}

bool JackMidiInput::Attach(jack_client_t* client) {
    // The members are set only once the port is registered, so a failure leaves them as they were.
    jack_port_t* port = jack_port_register(client, PortName(FSelection).c_str(),
                                           JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    if (port == nullptr) {
        return false;
    }
    FClient = client;
    FPort = port;
    FSampleRate = jack_get_sample_rate(client);
    // With the list empty, every output present counts as new to this client, and the next
    // PortsChanged connects the selected ones.
    FSeenOutputs.clear();
    return true;
}

void JackMidiInput::PortsChanged(jack_client_t* client) {
    // Null before Attach and after Detach, when there is nothing to connect.
    jack_port_t* const port = FPort;
    if (port == nullptr) {
        return;
    }
    const char* const ours = jack_port_name(port);
    // Each output once, when it first appears: one that the user
    // disconnected stays so until it goes and comes again.
    std::vector<std::string> present =
        TakePortNames(jack_get_ports(client, nullptr, JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput));
    for (const std::string& output : present) {
        if (std::find(FSeenOutputs.begin(), FSeenOutputs.end(), output) == FSeenOutputs.end() &&
            PortSelected(output, FSelection) && !OwnPort(client, output) &&
            jack_port_connected_to(port, output.c_str()) == 0) {
            jack_connect(client, output.c_str(), ours);
        }
    }
    // The whole list is replaced, not added to. If A and B were seen and B goes, only A is left,
    // so B counts as new when it returns and is connected again.
    FSeenOutputs = std::move(present);
    // Asked of the server rather than gathered from the loop above, so that connections made by
    // hand are listed too and refused ones are not.
    std::vector<std::string> inputs = TakePortNames(jack_port_get_all_connections(client, port));
    if (FSelection.mode == MidiSelection::Mode::All) {
        inputs.emplace_back(kOwnPortName);
    }
    FInputs.Publish(std::move(inputs), std::nullopt);
}

void JackMidiInput::Detach() {
    // With the port null, Process returns before it touches JACK. Taps already in the ring can
    // still be read.
    FPort = nullptr;
    FClient = nullptr;
    FInputs.Publish({}, std::nullopt);
}

void JackMidiInput::StateChanged(JackSessionState state) {
    // Publish takes inputs and state together, so the present inputs are passed again with the new
    // state.
    FInputs.Publish(FInputs.Inputs(), state);
}

// Runs in JACK's process callback, which must not be held up, so taps are left in the ring for
// ReadTaps instead of being passed to a handler under a lock.
void JackMidiInput::Process(std::uint32_t frames) {
    JackMidiInput& input = *this;
    const std::uint64_t began = CallbackCostMeter::NowNs();
    jack_client_t* const client = input.FClient.load(std::memory_order_relaxed);
    jack_port_t* const port = input.FPort.load(std::memory_order_relaxed);
    if (client == nullptr || port == nullptr) {
        return;
    }
    // JACK's port buffer holds good for this cycle only, so it is fetched anew each time.
    void* const buffer = jack_port_get_buffer(port, frames);
    JackCycle cycle{.frames = frames};
    float periodUsecs = 0;
    const bool timed = jack_get_cycle_times(client, &cycle.firstFrame, &cycle.startUsecs,
                                            &cycle.nextUsecs, &periodUsecs) == 0;
    if (timed) {
        cycle.periodUsecs = periodUsecs;
        cycle.calledUsecs = jack_get_time();
        cycle.sampleRate = input.FSampleRate.load(std::memory_order_relaxed);
        // Observed before the events are read, so that their frames are mapped with this cycle
        // already known to the clock.
        input.FCycleClock.Observe(cycle);
    }
    const std::uint32_t count = jack_midi_get_event_count(buffer);
    for (std::uint32_t i = 0; i < count; ++i) {
        jack_midi_event_t event{};
        if (jack_midi_event_get(&event, buffer, i) != 0 ||
            !input.FFilter.Taps(std::span<const std::uint8_t>(event.buffer, event.size))) {
            continue;
        }
        // Servers without cycle times still map a frame on their own.
        const std::uint32_t frame =
            (timed ? cycle.firstFrame : jack_last_frame_time(client)) + event.time;
        // An event's time counts frames from the start of the cycle: first frame 48000 and time 32
        // give frame 48032. The tap thus keeps its place within the period, whenever the callback
        // ran.
        const Tap tap{timed ? input.FCycleClock.FrameUsecs(frame)
                            : jack_frames_to_time(client, frame),
                      frame};
        // A tap goes in whole or not at all. When the ring is full it is dropped, since waiting
        // would hold up the audio and a partial one would put all later reads out of step.
        if (jack_ringbuffer_write_space(input.FTaps.get()) >= sizeof tap) {
            jack_ringbuffer_write(input.FTaps.get(), reinterpret_cast<const char*>(&tap),
                                  sizeof tap);
        }
    }
    input.FCost.Record(CallbackCostMeter::NowNs() - began);
}

// Adds to the caller's list without clearing it, oldest tap first, and stops when less than a
// whole tap is left.
void JackMidiInput::ReadTaps(std::vector<Tap>& taps) {
    Tap tap;
    while (jack_ringbuffer_read_space(FTaps.get()) >= sizeof tap) {
        jack_ringbuffer_read(FTaps.get(), reinterpret_cast<char*>(&tap), sizeof tap);
        taps.push_back(tap);
    }
}

std::string JackMidiInput::InputsText() const {
    return FInputs.Text();
}

std::vector<std::string> JackMidiInput::Inputs() const {
    return FInputs.Inputs();
}

JackSessionState JackMidiInput::State() const {
    return FInputs.State();
}

void JackMidiInput::SetChangeHandler(std::function<void()> handler) {
    FInputs.SetChangeHandler(std::move(handler));
}

CallbackCost JackMidiInput::Cost() const {
    return FCost.Cost();
}

} // namespace pulmetra
