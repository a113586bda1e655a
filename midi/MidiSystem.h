// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace pulmetra {

// The MIDI systems Pulmetra listens through.
enum class MidiSystem { Jack, Alsa };

// What is there to listen through, looked at before either is opened.
struct MidiSystemProbe {
    // Whether a JACK server is there, as the system's libjack (jackd2's or
    // PipeWire's) finds it: one that answers, or one stopped that does not
    // answer in time.
    std::function<bool()> jackServerRunning;
    // Whether the ALSA sequencer device can be opened.
    std::function<bool()> alsaSequencerPresent;
};

// A running JACK server first: where one runs, it carries the MIDI of the
// session, hardware ports included. None on a machine without either.
std::optional<MidiSystem> ChooseMidiSystem(const MidiSystemProbe& probe);

// The real probes: libjack asked, and the sequencer's device. Only where
// libjack is mapped (the modules).
MidiSystemProbe SystemMidiProbe();

std::string MidiSystemName(MidiSystem system);

} // namespace pulmetra
