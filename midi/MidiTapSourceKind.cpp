// SPDX-License-Identifier: GPL-3.0-or-later
#include "midi/MidiTapSourceKind.h"

namespace pulmetra {

namespace {

// Describes the --midi option: its name, its help, the module that serves it, and this check,
// which returns an error text, or nullopt for a value it accepts.
std::optional<std::string> CheckMidiValue(std::string_view value) {
    // Every name contains the empty string, so it would narrow nothing down.
    if (value.empty()) {
        return "--midi takes off or a part of an input's name";
    }
    return std::nullopt;
}

} // namespace

const TapSourceKind kMidiTapSourceKind{
    .option = "midi",
    .valueName = "name",
    .help = "Tap from MIDI too (a Note On or the sustain pedal): off turns it off; a <name> "
            "listens only on inputs whose name contains it, ignoring case. By default, every "
            "input, those plugged in later, and an input of its own, Pulmetra.",
    .checkValue = &CheckMidiValue,
    .module = "pulmetra-midi",
};

} // namespace pulmetra
