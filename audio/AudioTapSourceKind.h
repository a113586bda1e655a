// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "sources/TapSourceKind.h"

namespace pulmetra {

// --audio[=NAME], opened by the module pulmetra-audio-input; never without
// the option.
extern const TapSourceKind kAudioTapSourceKind;

} // namespace pulmetra
