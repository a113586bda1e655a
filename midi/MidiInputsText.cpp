// SPDX-License-Identifier: GPL-3.0-or-later
#include "midi/MidiInputsText.h"

namespace pulmetra {

// Joins the names with commas behind a singular or plural heading, so that A and B give "MIDI
// inputs: A, B".
std::string MidiInputsText(const std::vector<std::string>& inputs) {
    if (inputs.empty()) {
        return {};
    }
    std::string text = inputs.size() == 1 ? "MIDI input: " : "MIDI inputs: ";
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        text += (i == 0 ? "" : ", ") + inputs[i];
    }
    return text;
}

} // namespace pulmetra
