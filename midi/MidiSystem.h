// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace pulmetra {

// The MIDI systems Pulmetra listens through.
enum class MidiSystem { Jack, Alsa };

// What is there to listen through. The MIDI libraries print to standard
// error whenever they try a system that is not there, so the program looks
// first and only opens one that is.
struct MidiSystemProbe {
    // Whether a JACK server of the name JACK_DEFAULT_SERVER (or "default")
    // accepts clients.
    std::function<bool()> jackServerRunning;
    // Whether the ALSA sequencer device can be opened.
    std::function<bool()> alsaSequencerPresent;
};

// A running JACK server first: where one runs, it carries the MIDI of the
// session, hardware ports included. None on a machine without either.
std::optional<MidiSystem> ChooseMidiSystem(const MidiSystemProbe& probe);

// The real probes, on this process's environment and the file system.
MidiSystemProbe SystemMidiProbe();

std::string MidiSystemName(MidiSystem system);

} // namespace pulmetra
