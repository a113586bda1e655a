// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace pulmetra {

// What an output's line says after its name (on JACK and ALSA alike): the
// tempo sent, or that none has been, and where it goes from its port.
inline std::string OutputDescription(const std::string& tempo, const std::string& to,
                                     const char* port) {
    return (tempo.empty() ? std::string("no tempo yet") : tempo) +
           (to.empty() ? std::string(", ") + port + " connected to nothing yet" : " to " + to);
}

} // namespace pulmetra
