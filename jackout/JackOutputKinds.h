// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "outputs/TempoOutputKind.h"

namespace pulmetra {

// The tempo outputs on Pulmetra's JACK client, as the command line knows
// them; each opens in a module of its own.
extern const TempoOutputKind kJackTransportKind;
extern const TempoOutputKind kMidiClockKind;
extern const TempoOutputKind kClickKind;

} // namespace pulmetra
