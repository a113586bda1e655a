// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "jackout/JackOutput.h"
#include "jackout/MidiClockSchedule.h"
#include "jackout/PortConnections.h"

#include <atomic>

namespace pulmetra {

// The clock's port, on JACK and on the ALSA sequencer alike.
inline constexpr char kMidiClockPortName[] = "clock";

// MIDI beat clock out of the port "Pulmetra:clock", each byte at its own
// frame of the cycle, to the MIDI inputs named (or every hardware one).
class JackMidiClock final : public JackOutput {
public:
    JackMidiClock(std::string typed, TempoOutputSettings settings, std::string decimalSeparator);

    void PortsChanged(jack_client_t* client) override;

private:
    bool AttachPorts(jack_client_t* client) override;
    void DetachPorts() override;
    void Cycle(std::uint32_t frames, const GridFollower& follower, const News& news) override;
    bool HasLastWord() const override { return true; }
    bool QuitDone() const override;
    std::string Describe(const std::string& tempo) const override;

    std::atomic<jack_port_t*> FPort = nullptr;
    PortConnections FConnections;
    // Only the process callback's.
    MidiClockSchedule FSchedule;
};

} // namespace pulmetra
