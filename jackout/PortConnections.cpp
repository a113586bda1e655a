// SPDX-License-Identifier: GPL-3.0-or-later
#include "jackout/PortConnections.h"

#include "jack/JackPortNames.h"
#include "sources/PortNameMatch.h"

#include <algorithm>
#include <jack/jack.h>

namespace pulmetra {

// Connects a port of ours to newly appeared inputs and keeps the names of its connections for
// display. Update compares the inputs present with those of its last run, connects the new ones
// that qualify, then reads back what JACK really has. FSeen is used without the lock, so Update
// and Clear belong on one thread, while Text takes the lock and may run on another.
bool PortConnections::Update(jack_client_t* client, jack_port_t* port) {
    const char* const ours = jack_port_name(port);
    // Typed text may also match another program's input, so the physical flag is asked for only
    // without it.
    const unsigned long flags =
        JackPortIsInput | (FTyped.empty() ? static_cast<unsigned long>(JackPortIsPhysical) : 0UL);
    std::vector<std::string> present = TakePortNames(jack_get_ports(client, nullptr, FType, flags));
    if (FTyped.empty() && FUnnamed == Unnamed::FirstPhysical && present.size() > 1) {
        present.resize(1);
    }
    for (const std::string& input : present) {
        const bool chosen = FTyped.empty() || PortNameContains(input, FTyped);
        if (chosen && std::ranges::find(FSeen, input) == FSeen.end() &&
            jack_port_connected_to(port, input.c_str()) == 0) {
            jack_connect(client, ours, input.c_str());
        }
    }
    // Replaced, not added to: a port that has gone is forgotten here, and so counts as new when it
    // returns.
    FSeen = std::move(present);
    std::vector<std::string> connected = TakePortNames(jack_port_get_all_connections(client, port));
    const std::scoped_lock lock(FMutex);
    const bool changed = connected != FConnected;
    FConnected = std::move(connected);
    return changed;
}

void PortConnections::Clear() {
    FSeen.clear();
    const std::scoped_lock lock(FMutex);
    FConnected.clear();
}

std::string PortConnections::Text() const {
    const std::scoped_lock lock(FMutex);
    std::string text;
    for (const std::string& name : FConnected) {
        text += (text.empty() ? "" : ", ") + name;
    }
    return text;
}

} // namespace pulmetra
