// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

namespace pulmetra {

// A list of port names libjack made (jack_get_ports and the like), copied
// and freed as libjack wants; empty for none.
std::vector<std::string> TakePortNames(const char** names);

} // namespace pulmetra
