// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pulmetra {

// Which MIDI inputs to listen on, as --midi chose them.
struct MidiSelection {
    enum class Mode {
        All,   // every input, those that appear later, and a port of our own
        Off,   // none
        Named, // only inputs whose name contains `name`
    };

    Mode mode = Mode::All;
    std::string name;
};

// The name of the input port Pulmetra offers other software.
inline constexpr std::string_view kOwnPortName = "Pulmetra";

// Whether to listen on the input of that name, by PortNameContains.
bool PortSelected(std::string_view portName, const MidiSelection& selection);

// What a look at the port list changes: the inputs that appeared and are
// selected, and those that are gone.
struct PortChanges {
    std::vector<std::string> opened;
    std::vector<std::string> closed;
};

// Compares the ports present now with those open, in the order listed.
PortChanges ComparePorts(const std::vector<std::string>& present,
                         const std::vector<std::string>& open, const MidiSelection& selection);

} // namespace pulmetra
