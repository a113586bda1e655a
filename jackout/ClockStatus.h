// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace pulmetra {

// What the MIDI clock's line says after its name, on JACK and ALSA alike:
// the tempo sent, or that none has been, and where it goes.
inline std::string ClockDescription(const std::string& tempo, const std::string& to) {
    return (tempo.empty() ? std::string("from the first sample") : tempo) + " to " +
           (to.empty() ? std::string("no input yet (Pulmetra:clock)") : to);
}

} // namespace pulmetra
