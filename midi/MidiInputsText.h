// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

namespace pulmetra {

// The MIDI inputs in use, as the terminal's notice and the window's tooltip
// name them: "MIDI inputs: nanoPAD2:nanoPAD2 MIDI 1, Pulmetra". Empty when
// there are none.
std::string MidiInputsText(const std::vector<std::string>& inputs);

} // namespace pulmetra
