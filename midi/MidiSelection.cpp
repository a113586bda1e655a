// SPDX-License-Identifier: GPL-3.0-or-later
#include "midi/MidiSelection.h"

#include "sources/PortNameMatch.h"

#include <algorithm>

namespace pulmetra {

namespace {

// Decides by name which ports to listen on, and turns two lists of names into the ports to open
// and those to close. No state is kept between calls, so the caller must apply the changes to its
// own list of open ports.
bool Contains(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

} // namespace

bool PortSelected(std::string_view portName, const MidiSelection& selection) {
    switch (selection.mode) {
    case MidiSelection::Mode::All:
        return true;
    case MidiSelection::Mode::Off:
        return false;
    case MidiSelection::Mode::Named:
        return PortNameContains(portName, selection.name);
    }
    return false;
}

PortChanges ComparePorts(const std::vector<std::string>& present,
                         const std::vector<std::string>& open, const MidiSelection& selection) {
    PortChanges changes;
    for (const std::string& name : present) {
        // Looking in changes.opened too means a name listed twice is opened once: present {A, A}
        // with nothing open gives opened {A}.
        if (!Contains(open, name) && !Contains(changes.opened, name) &&
            PortSelected(name, selection)) {
            changes.opened.push_back(name);
        }
    }
    for (const std::string& name : open) {
        // The selection is not asked here, so an open port closes only when its name has gone from
        // present.
        if (!Contains(present, name)) {
            changes.closed.push_back(name);
        }
    }
    return changes;
}

} // namespace pulmetra
