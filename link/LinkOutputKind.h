// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "outputs/TempoOutputKind.h"

#include <optional>
#include <string_view>

namespace pulmetra {

extern const TempoOutputKind kLinkOutputKind;

// --link's value: the beats of the session's bar, a whole number from 1 to
// 64; empty for the default of 1. None where it is not one.
std::optional<double> LinkQuantum(std::string_view value);

} // namespace pulmetra
