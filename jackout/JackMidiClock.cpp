// SPDX-License-Identifier: GPL-3.0-or-later
#include "jackout/JackMidiClock.h"

#include "jackout/OutputDescription.h"

#include <array>
#include <jack/jack.h>
#include <jack/midiport.h>

namespace pulmetra {

// Sends MIDI clock bytes that a schedule works out for each cycle. Cycle hands quitting, then a
// new plan or a moved grid, to the schedule, asks it for the events that fall in the cycle and
// writes each as a one-byte message. QuitDone reads the same schedule afterwards, which is how a
// waiting Quit learns that the clock has stopped.
JackMidiClock::JackMidiClock(std::string typed, TempoOutputSettings settings,
                             std::string decimalSeparator)
    : JackOutput("MIDI clock", settings, std::move(decimalSeparator)),
      FConnections(std::move(typed), JACK_DEFAULT_MIDI_TYPE,
                   PortConnections::Unnamed::EveryPhysical) {}

bool JackMidiClock::AttachPorts(jack_client_t* client) {
    jack_port_t* const port =
        jack_port_register(client, kMidiClockPortName, JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    if (port == nullptr) {
        return false;
    }
    FConnections.Clear();
    FPort = port;
    return true;
}

void JackMidiClock::DetachPorts() {
    FPort = nullptr;
    FConnections.Clear();
}

void JackMidiClock::PortsChanged(jack_client_t* client) {
    jack_port_t* const port = FPort;
    // The status line names the connections, so the handler is told only when Update reports a
    // change.
    if (port != nullptr && FConnections.Update(client, port)) {
        Changed();
    }
}

void JackMidiClock::Cycle(std::uint32_t frames, const GridFollower& follower, const News& news) {
    jack_port_t* const port = FPort.load(std::memory_order_relaxed);
    if (port == nullptr) {
        return;
    }
    void* const buffer = jack_port_get_buffer(port, frames);
    // Needed in every cycle, even one that sends nothing, because JACK leaves it to the client to
    // empty an output port's MIDI buffer.
    jack_midi_clear_buffer(buffer);
    if (news.quit) {
        FSchedule.Quit();
    }
    if (news.plan) {
        FSchedule.Follow(*follower.Grid(), static_cast<double>(follower.CycleFrame()),
                         Settings().meter.beats);
    } else if (follower.Replaced()) {
        FSchedule.Move(*follower.Grid());
    }
    // Beyond any cycle's clocks: at the fastest tempo, a clock every 120
    // frames at 48 kHz.
    std::array<MidiClockSchedule::Event, 256> events{};
    const std::size_t count = FSchedule.Cycle(follower.CycleFrame(), frames, events);
    for (std::size_t i = 0; i < count; ++i) {
        jack_midi_data_t* const data = jack_midi_event_reserve(buffer, events[i].offset, 1);
        // JACK returns null when it cannot reserve the event, as when the buffer is full; that
        // byte is skipped and the later ones are still tried.
        if (data != nullptr) {
            data[0] = events[i].status;
        }
    }
}

// A clock that never started has no Stop to send, so quitting need not wait for it.
bool JackMidiClock::QuitDone() const {
    return !FSchedule.Started() || FSchedule.Stopped();
}

std::string JackMidiClock::Describe(const std::string& tempo) const {
    return OutputDescription(tempo, FConnections.Text(), "Pulmetra:clock");
}

} // namespace pulmetra
