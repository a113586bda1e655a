// SPDX-License-Identifier: GPL-3.0-or-later
// The module the program loads to open MIDI taps, so that JACK and
// ALSA are mapped only where a front end runs.
#include "midi/MidiTapSource.h"

extern "C" __attribute__((visibility("default"))) void
PulmetraOpenTapSource(const std::optional<std::string>* value,
                      pulmetra::TapSourceOpening* opening) {
    *opening = pulmetra::OpenMidiTapSource(*value);
}
