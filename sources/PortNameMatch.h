// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string_view>

namespace pulmetra {

// Whether a port's name contains what the user typed, ignoring letter case:
// port names are spelt as their makers please ("nanoKEY2", "NANOKEY2").
// Nothing typed matches nothing.
bool PortNameContains(std::string_view portName, std::string_view typed);

} // namespace pulmetra
