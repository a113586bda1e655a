// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "sources/TapSourceKind.h"

namespace pulmetra {

// --midi=off|NAME, opened by the module pulmetra-midi.
extern const TapSourceKind kMidiTapSourceKind;

} // namespace pulmetra
