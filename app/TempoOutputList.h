// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "outputs/TempoOutputKind.h"

#include <span>

namespace pulmetra {

// Every kind of tempo output this build has, in the order of the help.
std::span<const TempoOutputKind* const> TempoOutputKinds();

} // namespace pulmetra
