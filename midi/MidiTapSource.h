// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "midi/AlsaMidiInput.h"
#include "sources/TapSourceKind.h"

#include <optional>
#include <string>

namespace pulmetra {

// MIDI inputs as a tap source: --midi's value (none: every input; "off":
// none; else a part of the inputs' names). A name that matches no input is
// an error; no MIDI system at all otherwise is as good as none asked for.
TapSourceOpening OpenMidiTapSource(const std::optional<std::string>& value);

// The same on a listener already made, for tests.
TapSourceOpening MidiTapSourceOn(std::unique_ptr<AlsaMidiInput> listener,
                                 const MidiSelection& selection);

} // namespace pulmetra
