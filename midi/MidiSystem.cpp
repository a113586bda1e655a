// SPDX-License-Identifier: GPL-3.0-or-later
#include "midi/MidiSystem.h"

namespace pulmetra {

// Asks the probes in turn and stops at the first yes, so the ALSA probe is not called while a JACK
// server runs.
std::optional<MidiSystem> ChooseMidiSystem(const MidiSystemProbe& probe) {
    if (probe.jackServerRunning()) {
        return MidiSystem::Jack;
    }
    if (probe.alsaSequencerPresent()) {
        return MidiSystem::Alsa;
    }
    return std::nullopt;
}

std::string MidiSystemName(MidiSystem system) {
    return system == MidiSystem::Jack ? "JACK" : "ALSA";
}

} // namespace pulmetra
